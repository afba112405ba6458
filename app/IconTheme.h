#pragma once

// Lets theme icons resolve even where the platform names no icon theme or no
// search paths (a bare X server, the offscreen platform): the system icon
// folders are searched and Adwaita, which the set-up installs, is the default.
void UseSystemIconTheme();
