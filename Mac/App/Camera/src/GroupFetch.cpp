#include "GroupFetch.h"

#include <QMutex>
#include <QPromise>

namespace parvolo::detail {

QString BaseAddress(const CameraData &record)
{
	return QStringLiteral("http://") + record.IPAddress() + u':' + record.HTTPPort() + u'/';
}

QFuture<InquiryAnswers> FetchGroups(const QString &base, const QList<QueryCommands> &groups,
				    std::shared_ptr<const HTTPClient> client)
{
	struct Collector {
		QMutex mutex;
		InquiryAnswers answers;
		qsizetype remaining = 0;
		QPromise<InquiryAnswers> promise;
	};
	auto collector = std::make_shared<Collector>();
	collector->remaining = groups.size();
	collector->promise.start();
	QFuture<InquiryAnswers> future = collector->promise.future();
	if (groups.isEmpty()) {
		collector->promise.addResult(InquiryAnswers());
		collector->promise.finish();
		return future;
	}

	// Every request is started before any answer is looked at.
	QList<QFuture<std::optional<QByteArray>>> requests;
	for (QueryCommands group : groups)
		requests.append(InquireCommand(base, group, client));

	for (auto &request : requests) {
		request.then(QtFuture::Launch::Sync, [collector](const std::optional<QByteArray> &body) {
			QMutexLocker lock(&collector->mutex);
			collector->answers = ParseInquiryResult(std::move(collector->answers), body);
			if (--collector->remaining == 0) {
				collector->promise.addResult(collector->answers);
				collector->promise.finish();
			}
		});
	}
	return future;
}

QFuture<CameraResult> RunFamilyOperation(CameraDataPtr record, const QList<QueryCommands> &groups,
					 std::shared_ptr<const HTTPClient> client, FillAndTest step)
{
	return FetchGroups(BaseAddress(*record), groups, std::move(client))
		.then(QtFuture::Launch::Sync,
		      [record, step = std::move(step)](const InquiryAnswers &answers) {
			      return CameraResult{record, step(*record, answers)};
		      });
}

} // namespace parvolo::detail
