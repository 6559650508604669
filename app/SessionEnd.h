#pragma once

class QWidget;

// The end of the user's session (logout, shutdown, a request to terminate) closes the window as
// the user would, so the settings are saved and the port is closed properly.
void CloseOnSessionEnd(QWidget* window);
