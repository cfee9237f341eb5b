#pragma once
// The Qt side of the message seam: real message boxes, file dialogs and pointer.

// Makes the Qt dialogs the default handler of the seam (every window program calls it
// through its application object).
void InstalarInterfaceQt();
