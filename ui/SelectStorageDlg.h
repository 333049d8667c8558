// "Select storage dialog": main memory or one of the storage cards as the
// place of the data folders (downloads, incomplete downloads, torrents, the
// feed cache and its images). OK with another storage stops the network,
// moves the folders' files there and points the settings at the new folders;
// the program then ends, so that everything starts afresh from the new place.
//
// A move that cannot finish changes nothing: the files already moved go back,
// the settings stay, and a message says what could not be moved.
#pragma once

#include <vector>

#include "platform/gui/afx_controls.h"
#include "platform/gui/afx_dialog.h"

class COptionText;

class CSelectStorageDlg : public CDialog {
public:
    explicit CSelectStorageDlg(CWnd* parent = nullptr);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // Storage names are compared as the device compares names: without
    // regard to case, kana type or width.
    static BOOL IsSameStorage(const CString& a, const CString& b);
    // "\Brisvane" in main memory, "\<card>\Brisvane" on a card.
    static CString StorageRoot(const CString& storage);

    int m_nStorage = 0; // the entry of the list: 0 main memory, n the n-th card
    CString m_strInfo;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void FillStorageList();
    // Moves the files (not the subfolders) of the old folder into the new
    // one; FALSE at the first that cannot move, which m_strFailed names.
    BOOL MoveFiles(const CString& newFolder, const CString& oldFolder);

private:
    struct MovedFile {
        CString from;
        CString to;
    };
    struct FolderSetting {
        COptionText* setting;
        CString value;
    };

    // Makes the folder unless it is there; FALSE names it in m_strFailed.
    BOOL MakeFolder(const CString& folder);
    // Moves every folder's files to the storage's data folder and points the
    // settings there; FALSE at the first folder or file that fails.
    BOOL MoveData(const CString& storage);
    // Puts the moved files and the settings back; FALSE names a file that
    // could not go back in m_stranded.
    BOOL Undo(const std::vector<FolderSetting>& before);
    // What could not be moved; and, when not undone, which file stayed on
    // the new storage.
    void TellFailure(const CString& storage, BOOL undone) const;

    CComboBox m_wndStorages;
    std::vector<MovedFile> m_moved;
    CString m_strFailed;
    MovedFile m_stranded;
};
