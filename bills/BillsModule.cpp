// The bill subsystem's library; its windows register themselves with the main window's factory.
