#pragma once

// One-at-a-time guard of a kind of dialog: set while a dialog of that kind is shown. A call to
// show another one while it is set does nothing; closing the dialog by any means releases it.
class DialogGuard {
public:
    bool isSet() const { return _set; }
    // Sets the guard; false when it was already set (the caller then shows nothing).
    bool acquire() {
        if (_set)
            return false;
        _set = true;
        return true;
    }
    // Completes the guard if set; calling it again changes nothing.
    void release() { _set = false; }

private:
    bool _set = false;
};
