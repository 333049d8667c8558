/*
 * Offers main memory and the flash cards found, and on OK moves the data files to the chosen
 * storage. OnOK notes the old settings, stops the network and calls MoveData, which makes each
 * folder, moves its files and then repoints its setting. Moved files are logged in m_moved, so
 * that after a failure Undo can walk the log backwards and restore the settings. The settings are
 * saved only after a complete move; otherwise TellFailure reports from m_strFailed and m_stranded.
 */
#include "ui/SelectStorageDlg.h"

#include "app/Options.h"
#include "net/Network.h"
#include "net/Transfers.h"
#include "platform/core/compare.h"
#include "platform/fs/find.h"
#include "platform/fs/folder.h"
#include "res/resource.h"
#include "ui/DialogFont.h"
#include "ui/Skin.h"

namespace {

// Serves both as the list entry and as the stored setting's value, so StorageRoot and OnOK
// recognise main memory by comparing with it.
constexpr LPCTSTR kMainMemory = u"Main Memory";

BOOL IsFolder(const CString& path) {
    DWORD attributes = GetFileAttributes(path);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so it must be ruled
    // out first or a missing path would pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

CSelectStorageDlg::CSelectStorageDlg(CWnd* parent) : CDialog(IDD_SELECT_STORAGE, parent) {}

BOOL CSelectStorageDlg::IsSameStorage(const CString& a, const CString& b) {
    // The -1 lengths mark both strings as null-terminated. A failed comparison returns 0, not
    // CSTR_EQUAL, and so counts as different.
    return CompareString(LOCALE_USER_DEFAULT, NORM_IGNORECASE | NORM_IGNOREKANATYPE | NORM_IGNOREWIDTH, a, -1,
                         b, -1) == CSTR_EQUAL;
}

CString CSelectStorageDlg::StorageRoot(const CString& storage) {
    if (IsSameStorage(storage, kMainMemory))
        return u"\\Brisvane";
    CString root;
    root.Format(u"\\%s\\Brisvane", storage.GetString());
    return root;
}

BOOL CSelectStorageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // Runs after the base call, whose data exchange attaches m_wndStorages to its control, and
    // before UpdateData(FALSE), which selects entry m_nStorage.
    FillStorageList();
    Skin.LoadString(m_strInfo, IDS_STORAGE_INFO);
    SetInterfaceFonts(*this);
    UpdateData(FALSE);
    return TRUE;
}

void CSelectStorageDlg::FillStorageList() {
    CComboBox* list = &m_wndStorages;
    list->ResetContent();
    list->AddString(kMainMemory);
    WIN32_FIND_DATA card;
    HANDLE find = FindFirstFlashCard(&card);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            list->AddString(card.cFileName);
        } while (FindNextFlashCard(find, &card));
        FindClose(find);
    }
    // Entry 0 stays selected when no name matches, for instance when the current card has been
    // taken out.
    m_nStorage = 0;
    const CString current = Options.General.Storage;
    for (int entry = 0; entry < list->GetCount(); ++entry) {
        CString name;
        list->GetLBText(entry, name);
        if (IsSameStorage(name, current)) {
            m_nStorage = entry;
            break;
        }
    }
}

void CSelectStorageDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    // The control must be attached here before other code can use m_wndStorages.
    DDX_Control(dx, IDC_STORAGE_LIST, m_wndStorages);
    DDX_CBIndex(dx, IDC_STORAGE_LIST, m_nStorage);
    DDX_Text(dx, IDC_STORAGE_INFO, m_strInfo);
}

void CSelectStorageDlg::OnOK() {
    if (!UpdateData(TRUE))
        return;
    CString storage;
    // With no choice the name stays empty, which the test below treats as nothing to move.
    if (m_nStorage >= 0)
        m_wndStorages.GetLBText(m_nStorage, storage);
    const CString current = Options.General.Storage;
    // The same storage, or a card that was taken out: nothing to move.
    if (storage.IsEmpty() || IsSameStorage(storage, current) ||
        (!IsSameStorage(current, kMainMemory) &&
         GetFileAttributes(u"\\" + current + u"\\") == INVALID_FILE_ATTRIBUTES)) {
        EndDialog(IDOK);
        return;
    }

    // Must be taken before Storage is assigned below and MoveData changes the paths, since Undo
    // writes these values back.
    std::vector<FolderSetting> before;
    for (COptionText* setting :
         {&Options.General.Storage, &Options.RSS.strCachePath, &Options.RSS.strImageCachePath,
          &Options.Downloads.Download, &Options.Downloads.Temp, &Options.Downloads.Torrent})
        before.push_back({setting, setting->Get()});
    BOOL moved;
    BOOL undone = TRUE;
    {
        // The block ends the wait cursor before TellFailure shows a message.
        CWaitCursor wait;
        // No connection may write into the folders while they move.
        if (Network.IsEnabled()) {
            Network.Disconnect();
            Transfers.StopThread();
        }
        Options.General.Storage = storage;
        moved = MoveData(storage);
        if (moved)
            Options.Save();
        else
            undone = Undo(before);
    }
    if (moved) {
        EndDialog(IDOK);
        return;
    }
    TellFailure(storage, undone);
    EndDialog(IDCANCEL);
}

BOOL CSelectStorageDlg::MoveData(const CString& storage) {
    const CString root = StorageRoot(storage);
    const CString data = root + u"\\data";
    const CString oldCache = Options.RSS.strCachePath;
    struct Folder {
        LPCTSTR path; // under the data folder
        CString oldFolder;
        COptionText* setting; // null: the folder follows its parent's setting
    };
    // The old paths are copied here, before the loop overwrites the settings they come from. A
    // parent comes before its subfolder because CreateDirectory makes only the last part of a
    // path; "Rss" has no entry of its own and is made separately below.
    const Folder folders[] = {
        {u"\\Rss\\Cache", oldCache, &Options.RSS.strCachePath},
        {u"\\Rss\\Cache\\Temp", oldCache + u"\\Temp", nullptr},
        {u"\\Rss\\Image", Options.RSS.strImageCachePath, &Options.RSS.strImageCachePath},
        {u"\\Download", Options.Downloads.Download, &Options.Downloads.Download},
        {u"\\Download\\Temp", Options.Downloads.Temp, &Options.Downloads.Temp},
        {u"\\Torrent", Options.Downloads.Torrent, &Options.Downloads.Torrent},
    };
    if (!MakeFolder(root) || !MakeFolder(data) || !MakeFolder(data + u"\\Rss"))
        return FALSE;
    for (const Folder& folder : folders) {
        const CString newFolder = data + folder.path;
        if (!MakeFolder(newFolder) || !MoveFiles(newFolder, folder.oldFolder))
            return FALSE;
        // Repointed only once the folder's files have all moved.
        if (folder.setting)
            *folder.setting = newFolder;
    }
    return TRUE;
}

BOOL CSelectStorageDlg::MakeFolder(const CString& folder) {
    // CreateDirectory also fails for a folder that exists, so IsFolder decides then; a plain file
    // of that name still counts as a failure.
    if (CreateDirectory(folder, nullptr) || IsFolder(folder))
        return TRUE;
    m_strFailed = folder;
    return FALSE;
}

BOOL CSelectStorageDlg::MoveFiles(const CString& newFolder, const CString& oldFolder) {
    // A setting that names the new folder already has nothing to move.
    if (newFolder.CompareNoCase(oldFolder) == 0)
        return TRUE;
    WIN32_FIND_DATA entry;
    HANDLE find = FindFirstFile(oldFolder + u"\\*.*", &entry);
    if (find == INVALID_HANDLE_VALUE)
        return TRUE; // an empty or missing folder
    BOOL result = TRUE;
    do {
        // Subfolders stay behind; those that matter, such as the cache's "Temp", have their own
        // entry in MoveData.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString from, to;
        from.Format(u"%s\\%s", oldFolder.GetString(), entry.cFileName);
        to.Format(u"%s\\%s", newFolder.GetString(), entry.cFileName);
        // MoveFile does not overwrite, so a file of the same name in the new folder stops the move
        // as well.
        if (!MoveFile(from, to)) {
            m_strFailed = from;
            result = FALSE;
            break;
        }
        // Logged only after success, so Undo never tries to return a file that did not move.
        m_moved.push_back({from, to});
    } while (FindNextFile(find, &entry));
    FindClose(find);
    return result;
}

BOOL CSelectStorageDlg::Undo(const std::vector<FolderSetting>& before) {
    BOOL result = TRUE;
    for (auto file = m_moved.rbegin(); file != m_moved.rend(); ++file) {
        // MoveFile stands before the test of result, so the remaining files are still tried after
        // a failure; only the first one that fails is kept in m_stranded.
        if (!MoveFile(file->to, file->from) && result) {
            m_stranded = {file->from, file->to};
            result = FALSE;
        }
    }
    m_moved.clear();
    // The settings go back even when a file could not.
    for (const FolderSetting& folder : before)
        *folder.setting = folder.value;
    return result;
}

void CSelectStorageDlg::TellFailure(const CString& storage, BOOL undone) const {
    CString text, message;
    Skin.LoadString(text, IDS_STORAGE_MOVE_FAILED);
    message.Format(text, storage.GetString(), m_strFailed.GetString());
    AfxMessageBox(message, MB_ICONEXCLAMATION);
    if (undone)
        return;
    Skin.LoadString(text, IDS_STORAGE_MOVE_BACK_FAILED);
    // Splits the old path at its last backslash: "\data\Torrent\a.torrent" gives the name
    // "a.torrent" and the folder "\data\Torrent". The message receives the name, the place where
    // the file is now, and the folder it came from, in that order.
    int slash = m_stranded.from.ReverseFind(u'\\');
    message.Format(text, m_stranded.from.Mid(slash + 1).GetString(), m_stranded.to.GetString(),
                   m_stranded.from.Left(slash).GetString());
    AfxMessageBox(message, MB_ICONEXCLAMATION);
}
