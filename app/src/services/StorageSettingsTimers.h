#pragma once

// What the rail asks of the settings page's storage pane as a member enters or leaves the
// settings page: the pane's timers (the release countdown, the folder size) run only while
// settings is shown. The pane's logic registers itself under this type; until it exists, the
// rail finds nothing and has nothing to stop.
class StorageSettingsTimers {
public:
    virtual ~StorageSettingsTimers() = default;
    virtual void stop() = 0;
    virtual void upDataFolderSize() = 0;
    virtual void stateFreeUpDiskResp() = 0;
};
