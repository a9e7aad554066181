#pragma once
#include <memory>
#include <string>
#include <vector>

class VDRDownloadHistoryItem;
class VDRProduct;

// The download history behind the downloads screen: the list, first entry
// first, read from the property list "vdr/downloads" under Documents and
// written back to it. A list that was never read never overwrites the file,
// and a file that exists but cannot be read is kept: it is moved aside to
// "vdr/downloads.bad" before the first write.
class VDRDownloadHistory {
public:
    // The file below Documents.
    VDRDownloadHistory();
    explicit VDRDownloadHistory(std::string savePath);

    // Reads the file into a fresh list; a missing or unreadable file gives an
    // empty one. Array elements that are not dictionaries are skipped.
    void loadHistory();
    // Writes the list (after a load only), atomically, making the folder when
    // it is missing; logs "Failed to save history to disk" when it fails.
    void saveToDisk();
    // A new entry for a download, first in the list.
    std::shared_ptr<VDRDownloadHistoryItem> addDownload(const VDRProduct& product);
    void clear() { _downloadItems.clear(); }

    const std::vector<std::shared_ptr<VDRDownloadHistoryItem>>& downloadItems() const { return _downloadItems; }
    bool historyLoaded() const { return _historyLoaded; }
    const std::string& savePath() const { return _savePath; }
    // Where an unreadable file is moved.
    std::string asidePath() const { return _savePath + ".bad"; }

    static std::string defaultSavePath();

private:
    std::vector<std::shared_ptr<VDRDownloadHistoryItem>> _downloadItems;
    bool _historyLoaded = false;
    bool _fileUnreadable = false;
    std::string _savePath;
};
