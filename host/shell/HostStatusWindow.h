#pragma once

class CWndSetStatus;

// The host's own set-status window for all accounts ("Ustaw stan", descriptions of up to 1024 characters, the
// statuses 1 to 7): made on the first showing and kept until the shutdown. User-interface thread only.
extern CWndSetStatus* g_pWndSetStatus;

// Makes the window when needed, shows it with the overall status and the current description (the protect box off)
// and brings it forward. A confirmed choice sets its status and description on all accounts.
void ShowHostStatusWindow();
// Destroys the window and deletes it when it exists.
void DestroyHostStatusWindow();
