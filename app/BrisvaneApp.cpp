#include "app/BrisvaneApp.h"

CBrisvaneApp::CBrisvaneApp() = default;

CBrisvaneApp::~CBrisvaneApp() = default;
