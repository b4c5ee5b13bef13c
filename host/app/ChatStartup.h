#pragma once

class CMessageIO;

// The start-up step of the conversation windows: the message router with the tabbed chat window, reaching the main
// window's tray icons and contact list, the chat theme, the accounts and the archive as they are when used.
CMessageIO* createMessageRouter();
