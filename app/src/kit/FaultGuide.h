#pragma once

// Opens the network's troubleshooting page in the member's language.
namespace FaultGuide {

// True when the page was handed to the system; false when it could not be opened (the
// launcher's tip tells the member).
bool open(bool english);

// The member's language as the guide opens it: English until the language controller says
// otherwise (it tells the kit whenever the language changes).
bool english();
void setEnglish(bool english);

} // namespace FaultGuide
