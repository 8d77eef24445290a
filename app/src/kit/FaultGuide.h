#pragma once

// Opens the network's troubleshooting page in the member's language.
namespace FaultGuide {

// True when the page was handed to the system; false when it could not be opened (the
// launcher's tip tells the member).
bool open(bool english);

} // namespace FaultGuide
