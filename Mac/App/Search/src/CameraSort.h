#pragma once

#include <parvolo/model/CameraData.h>

#include <QList>

// Sorts by camera name, comparing Unicode code points after canonical
// normalisation (not by locale: upper case before lower case); cameras with
// equal names keep their order. Descending reverses the comparison only.
void SortCamerasByName(QList<CameraDataPtr> &cameras, bool ascending);
