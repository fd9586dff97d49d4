#pragma once

// Qt's raster engine hands parts of a repaint (lines, fills, scaled images) to the global thread pool and waits for
// them. With one processor that pool has one thread, and a long job on it (a statement being read, a PDF being made)
// would hold every repaint of the window until it ended: the pool is given at least two threads, so that one long
// job leaves one for painting. Called once, after the application object is made.
void keepAThreadForPainting();
