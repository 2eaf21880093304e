#pragma once

#include <parvolo/camera/HTTPClient.h>
#include <parvolo/camera/ICamera.h>
#include <parvolo/camera/QueryCommands.h>

#include <QFuture>
#include <QList>

#include <functional>
#include <memory>

namespace parvolo::detail {

// "http://" + IPAddress + ":" + HTTPPort + "/", the fields as they are.
QString BaseAddress(const CameraData &record);

// Asks for every group at once and merges the answers in the order they
// finish. Never fails: groups without an answer add nothing.
QFuture<InquiryAnswers> FetchGroups(const QString &base, const QList<QueryCommands> &groups,
				    std::shared_ptr<const HTTPClient> client);

using FillAndTest = std::function<CGI_ERRCODE(CameraData &record, const InquiryAnswers &answers)>;

// The group fetch for record, then step on the record and the answers.
QFuture<CameraResult> RunFamilyOperation(CameraDataPtr record, const QList<QueryCommands> &groups,
					 std::shared_ptr<const HTTPClient> client, FillAndTest step);

} // namespace parvolo::detail
