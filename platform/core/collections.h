// The class library's collections: arrays, lists and maps.
#pragma once

#include "platform/core/array.h"
#include "platform/core/list.h"
#include "platform/core/map.h"
