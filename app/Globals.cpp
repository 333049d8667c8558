// The program's singletons. They are defined in this one file so that they are
// built in exactly this order before the entry runs, and destroyed in reverse.
#include "app/BrisvaneApp.h"
#include "app/Options.h"
#include "bittorrent/BTClients.h"
#include "bittorrent/BTPacket.h"
#include "downloads/DATransfers.h"
#include "downloads/DownloadGroups.h"
#include "downloads/Downloads.h"
#include "downloads/FragmentPool.h"
#include "net/Handshakes.h"
#include "net/Network.h"
#include "net/Security.h"
#include "net/TransferFile.h"
#include "net/Transfers.h"
#include "rss/RSSManager.h"
#include "ui/CoolInterface.h"
#include "ui/ShellIcons.h"
#include "ui/Skin.h"

CBTClients BTClients;
CBTPacket::CBTPacketPool BTPacketPool;
CCoolInterface CoolInterface;
CDATransfers DATransfers;
CDownloadGroups DownloadGroups;
CDownloads Downloads;
CFragmentPool FragmentPool;
CHandshakes Handshakes;
CNetwork Network;
COptions Options;
CRSSManager RSSManager;
CSecurity Security;
CShellIcons ShellIcons;
CSkin Skin;
CTransferFiles TransferFiles;
CTransfers Transfers;
CBrisvaneApp theApp;
