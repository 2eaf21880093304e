/*
 * Sorts the camera list in place by normalised name code points, building each key once before the
 * sort.
 */
#include "CameraSort.h"

#include <algorithm>

void SortCamerasByName(QList<CameraDataPtr> &cameras, bool ascending)
{
	// Normalise once per camera, not once per comparison.
	QList<std::pair<QList<uint>, CameraDataPtr>> keyed;
	keyed.reserve(cameras.size());
	for (const CameraDataPtr &camera : cameras)
		keyed.append({ camera->CameraName().normalized(QString::NormalizationForm_C).toUcs4(),
			       camera });
	// The keys compare lexicographically by code point, so "Zed" (90) comes before "abc" (97); the
	// sort is stable, so equal names keep their order in either direction.
	std::stable_sort(keyed.begin(), keyed.end(), [ascending](const auto &a, const auto &b) {
		return ascending ? a.first < b.first : b.first < a.first;
	});
	for (qsizetype i = 0; i < keyed.size(); ++i)
		cameras[i] = keyed[i].second;
}
