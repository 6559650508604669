#pragma once

#include <memory>

class QWidget;

// The end of the user's session (logout, shutdown, a request to terminate, a lost display) ends the
// window as the user's close does, so the settings are saved and the port is closed properly. The
// window is given with its ownership slot because some platforms end the program as soon as their
// session-end message is answered: there the window is destroyed (and so saves) while answering.
void CloseOnSessionEnd(std::unique_ptr<QWidget>& window);
