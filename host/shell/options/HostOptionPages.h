#pragma once

class CWndOptions;

// The start-up step of the options window: the host's seven groups and pages in their order (the SMS group only
// while "SMS/Disable" is 0), then the service "ZAQ/AddOptionsPage".
void AddHostOptionPages(CWndOptions& options);
