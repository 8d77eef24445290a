/*
 * Maps numeric error codes to a translation key and an English fallback through one fixed table,
 * which entryFor searches front to back. Codes absent from the table resolve to the single
 * `unknown` object, and isKnown tells them apart by its address. Messages go through Qt's tr in
 * the ErrorCode context, and the English text is used whenever no translation exists. The public
 * methods build on each other: withFileDetail calls the two-argument getErrorMessage, which calls
 * the one-argument form.
 */
#include "bridge/ErrorCode.h"

#include <array>

namespace {

// One table row: the code, the key handed to tr, and the text shown when tr has no translation for
// that key.
struct Entry {
    int code;
    const char *key;
    const char *english;
};

// Returned for every code not in the table. Code 0 is not listed, so entryFor(0) also returns this
// object.
constexpr Entry unknown{0, "error_unknown", "Unknown Error"};

// Each code appears once and the scan stops at the first match. Several codes may share a key, as
// 1501 and 1600 do.
constexpr std::array table{
    Entry{-2, "error_network", "Network Error"},
    Entry{-975, "error_repo_in_use",
          "The node's folder is in use by another running node; stop that node "
          "(or the other program running it) first"},
    Entry{-976, "error_daemon_stop_failed", "Daemon Stop Failed"},
    Entry{-977, "error_daemon_is_stopped", "Daemon Is Stopped"},
    Entry{-978, "error_daemon_start_failed", "Daemon Start Failed"},
    Entry{-979, "error_daemon_starting", "Daemon Starting"},
    Entry{-980, "error_daemon_already_start", "Daemon Already Start"},
    Entry{-981, "error_state_free_up_disk_err", "State free up disk error, due to scheduler error"},
    Entry{-982, "error_req_disk_free_err", "Request disk free error, due to scheduler error"},
    Entry{-983, "error_free_up_disk_in_progress", "Free up disk space task is in progress"},
    Entry{-984, "error_web_server_err", "Web server error, check if the config is correct"},
    Entry{-985, "error_edge_network_err", "Edge network error, check if the network is reachable"},
    Entry{-986, "error_edge_restart_failed",
          "Edge restart failed, please check the specified message or restart app manually"},
    Entry{-987, "error_new_edge_api_err", "New edge API error, please make sure daemon starts"},
    Entry{-988, "error_download_file_failed", "File download failed, please check the specified message"},
    Entry{-989, "error_config_file_permission_error",
          "Config file permission error, make sure it's owned by user or belongs to a group that user "
          "belongs to"},
    Entry{-990, "error_config_local_disk_load_error", "Load config from local disk error, need to fix"},
    Entry{-991, "error_config_storage_path_invalid",
          "Storage path in config file is invalid, check the configuration file"},
    Entry{-992, "error_config_invalid", "Node config is invalid, check the configuration file"},
    Entry{-993, "error_private_key_error",
          "Private key error, could be caused by repo path issues, or need to fix"},
    Entry{-994, "error_open_path_error",
          "Repo path open failed, due to invalid user permission or repo path was occupied by other process"},
    Entry{-995, "error_sign_hash_empty", "Sign hash is empty"},
    Entry{-996, "error_clib_response_invalid", "Clib response invalid, need to fix"},
    Entry{-997, "error_clib_request_invalid", "Clib request invalid, need to fix"},
    Entry{-998, "error_repo_path_invalid",
          "Repo path error, could be due to path not existing, removed by others, or path permission denied"},
    Entry{-999, "error_untracked", "Untracked"},
    Entry{1001, "error_invalid_request", "Invalid request parameters"},
    Entry{1002, "error_input_empty", "input should not be empty"},
    Entry{1003, "urlEmptyError", "The download uri is empty"},
    Entry{1004, "error_server_error", "Server error"},
    Entry{1005, "error_no_scheduler_found", "Scheduler not found"},
    Entry{1006, "questionDsc", "Problem description"},
    Entry{1007, "error_device_not_exist", "Device does not exist"},
    Entry{1017, "pleasePicture", "Please add a picture"},
    Entry{1018, "album_permissions_not_open", "Album permissions are not open"},
    Entry{1021, "error_invalid_signature", "Invalid signature hash"},
    Entry{1025, "error_device_already_bound", "Device already bound"},
    Entry{1026, "error_invalid_code", "Invalid binding code"},
    Entry{1029, "error_token_has_bound", "Identity code has been used"},
    Entry{1110, "network_poor", "The network status of this node is poor"},
    Entry{1111, "locatorsNoChange", "The node has not changed"},
    Entry{1202, "networkNotConnected", "The current network is not connected. Please check your network"},
    Entry{1300, "error_identity_format_invalid", "identity's format is invalid"},
    Entry{1501, "locationError", "Location information is disabled"},
    Entry{1600, "locationError", "Location information is disabled"},
    Entry{1800, "current_locators_error",
          "Switching to a network with higher latency is not currently supported"},
    Entry{1802, "current_locators_check_error",
          "The current network cannot be switched, please check the network"},
    Entry{1803, "current_locators_not_check_error", "Please select another node"},
    Entry{3001, "error_please_bind_identity_code", "Please bind the identity code first."},
    Entry{3002, "error_please_enter_telegram", "Please enter Telegram."},
};

// Returns a reference either into the static table or to `unknown`. Both live for the whole run,
// so the reference and the key pointer stay valid.
const Entry &entryFor(int code) {
    for (const Entry &entry : table)
        if (entry.code == code)
            return entry;
    return unknown;
}

QString translated(const Entry &entry) {
    // An empty translation is treated like a missing one, so a blank entry in a translation file
    // never shows an empty message.
    const QString text = ErrorCode::tr(entry.key);
    // A key the translation table does not know comes back as itself.
    if (text.isEmpty() || text == QLatin1String(entry.key))
        return QString::fromUtf8(entry.english);
    return text;
}

} // namespace

QString ErrorCode::getErrorMessage(int code) {
    return translated(entryFor(code));
}

// The caller's text wins only when the code resolved to the unknown entry, detected by comparing
// with unknown's translated text. For example, code 12345 with msg "disk full" returns "disk
// full", while code -2 returns the Network Error text whatever the msg.
QString ErrorCode::getErrorMessage(int code, const QString &ownMessage) {
    const QString message = getErrorMessage(code);
    if (!ownMessage.isEmpty() && message == translated(unknown))
        return ownMessage;
    return message;
}

QString ErrorCode::withFileDetail(int code, const QString &ownMessage) {
    const QString message = getErrorMessage(code, ownMessage);
    // Codes -989 through -994 and -998 are the file and folder errors. For example, -991 with msg
    // " bad path " gives "Storage path in config file is invalid, check the configuration file
    // (bad path)" when untranslated.
    const bool namesAFile = (code <= -989 && code >= -994) || code == -998;
    // No detail is added when the trimmed message is blank, or when it would only repeat the
    // message already chosen.
    if (!namesAFile || ownMessage.trimmed().isEmpty() || message == ownMessage)
        return message;
    return QStringLiteral("%1 (%2)").arg(message, ownMessage.trimmed());
}

// Points into static storage valid for the whole run; unlisted codes give error_unknown.
const char *ErrorCode::keyFor(int code) {
    return entryFor(code).key;
}

QString ErrorCode::englishFor(int code) {
    return QString::fromUtf8(entryFor(code).english);
}

// An identity check: entryFor returns that exact shared object for every unlisted code, so
// comparing addresses separates listed from unlisted codes.
bool ErrorCode::isKnown(int code) {
    return &entryFor(code) != &unknown;
}
