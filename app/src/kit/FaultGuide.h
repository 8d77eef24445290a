#pragma once

// Opens the network's troubleshooting page in the member's language.
namespace FaultGuide {

// True when the page was handed to the system; false (with a debug line "Could not launch "
// and the address) when it could not be opened.
bool open(bool english);

} // namespace FaultGuide
