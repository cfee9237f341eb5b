#pragma once
// One value as a field of the CSV files the registry writes.

#include <QString>

// Quoted when it holds a separator, a quote or a line break; a leading =, +, -, @ or
// control character is prefixed with an apostrophe, so a spreadsheet shows it as text
// instead of running it as a formula.
QString CampoCsv(const QString& valor);
