import QtQuick
import Halvo.Setting

// The suggestion form: Submit asks for the kind (opinion, consultation, other) once the form
// passes its checks, and Confirm sends it.
FeedbackForm {
    id: form
    objectName: "PageFeedbackSuggestPage"
    onSubmitted: if (logic.oncheck(form)) kindDialog.open()

    FeedbackKindDialog {
        id: kindDialog
        logic: form.logic
        onConfirmed: function(choice) { form.logic.submitSuggestion(choice, form) }
    }
}
