#pragma once

class QWidget;

// On POSIX, a request to terminate (SIGTERM, SIGINT, SIGHUP: logout, Ctrl+C, kill) closes the
// window as the user would, so the settings are saved and the port is closed properly.
void CloseOnTerminationSignals(QWidget* window);
