// The settings page script.
