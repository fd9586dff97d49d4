/*
 * Raises the global thread pool's limit to two when lower; a higher limit stays.
 */
#include "app/app_threads.h"

#include <QThreadPool>

void keepAThreadForPainting()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->maxThreadCount() < 2)
        pool->setMaxThreadCount(2);
}
