#pragma once

#include <QtGlobal>

// The classes an application uses are exported from the shared library; the
// rest of it, built with hidden visibility, stays inside.
#if defined(QUILLET_BUILDING)
#define QUILLET_EXPORT Q_DECL_EXPORT
#else
#define QUILLET_EXPORT Q_DECL_IMPORT
#endif
