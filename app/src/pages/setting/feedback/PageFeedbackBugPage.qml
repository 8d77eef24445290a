import QtQuick
import Halvo.Setting

// The bug form: Submit sends a report of kind 3 once the form passes its checks.
FeedbackForm {
    id: form
    objectName: "PageFeedbackBugPage"
    onSubmitted: logic.submitBug(form)
}
