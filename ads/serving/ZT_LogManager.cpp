/*
 * Keeps recent records in memory, oldest first, and joins them newest first on request. One mutex
 * guards the list, and text is cleaned before the lock is taken.
 */
#include "ads/serving/ZT_LogManager.h"

#include <algorithm>

#include "ads/serving/ZT_Settings.h"

void ZT_LogManager::addLogRecord(const std::string& record) {
    try {
        std::string cleaned;
        cleaned.reserve(record.size());
        std::copy_if(record.begin(), record.end(), std::back_inserter(cleaned), [](char c) { return c != '"'; });
        // A negative setting counts as 0, and then each record is erased right after it is added.
        auto limit = static_cast<std::size_t>(std::max(0, ZT_Settings::current()->maximumNumberOfLogRecords()));
        std::lock_guard lock(_synchronizer);
        _logRecords.push_back(std::move(cleaned));
        // Dropping one record per call is enough while the limit does not shrink: with 3, the
        // fourth record pushes out the first.
        if (_logRecords.size() > limit) _logRecords.erase(_logRecords.begin());
    } catch (...) {
        // The log must never be the reason something else fails.
    }
}

void ZT_LogManager::removeAllLogRecords() {
    std::lock_guard lock(_synchronizer);
    _logRecords.clear();
}

std::string ZT_LogManager::getLog() const {
    try {
        std::lock_guard lock(_synchronizer);
        std::string out;
        for (auto it = _logRecords.rbegin(); it != _logRecords.rend(); ++it) {
            if (it != _logRecords.rbegin()) out += '\n';
            out += *it;
        }
        return out;
    } catch (...) {
        return {};
    }
}
