#pragma once
// User lists of the login and the rights editor.

class QComboBox;

// Users may share a name: each entry whose text another entry shows as well gets its
// code beside it ("Ana (007)"), so that the right one can be chosen. The code is the
// entry's item data.
void DistinguirHomonimos(QComboBox* lista);
