/*
 * Implements the observable camera record. Every change goes through the per-field setters, which
 * emit the NOTIFY signal only when the value really changes. Both constructors and copy start from
 * a default slot and apply a full value through assign, so only fields that differ from the
 * defaults take a write. The display status is kept apart from the stored value, and the
 * comparison helpers treat an empty address and "Unregistered" as the same slot.
 */
#include <parvolo/model/CameraData.h>

#include <QStringList>

namespace {

const QString kUnregistered = QStringLiteral("Unregistered");

} // namespace

const QStringList &CameraData::PropertyNames()
{
	// Built once on first call and reused; the order matches the Q_PROPERTY declarations.
	static const QStringList names = {
		QStringLiteral("No"),	       QStringLiteral("ModelName"),
		QStringLiteral("CameraName"),    QStringLiteral("IPAddress"),
		QStringLiteral("HTTPPort"),      QStringLiteral("RTSPPort"),
		QStringLiteral("User"),	       QStringLiteral("Pasword"),
		QStringLiteral("CodecNo"),       QStringLiteral("IsConfirmed"),
		QStringLiteral("SizeFramerate"), QStringLiteral("Resolution"),
		QStringLiteral("MacAddr"),       QStringLiteral("SubnetMask"),
		QStringLiteral("DefaultGW"),     QStringLiteral("Status"),
		QStringLiteral("IsManual"),      QStringLiteral("Audio"),
	};
	return names;
}

CameraData::CameraData(const CameraDataSt &value)
	: _data(CameraDataSt::init(0))
{
	// The setters compare against the defaults just set, so each field equal to its default is
	// left as is; no observer can be connected yet.
	assign(value);
}

CameraData::CameraData(int64_t No, const QString &ModelName, const QString &CameraName,
		       const QString &IPAddress, const QString &HTTPPort, const QString &RTSPPort,
		       const QString &User, const QString &Pasword, int64_t CodecNo,
		       int64_t IsConfirmed, const QString &SizeFramerate, const QString &Resolution,
		       const QString &MacAddr, const QString &SubnetMask, const QString &DefaultGW,
		       const QString &Status, bool IsManual, const QString &Audio)
	: _data(CameraDataSt::init(0))
{
	CameraDataSt value;
	value.No = No;
	value.ModelName = ModelName;
	value.CameraName = CameraName;
	value.IPAddress = IPAddress;
	value.HTTPPort = HTTPPort;
	value.RTSPPort = RTSPPort;
	value.User = User;
	value.Pasword = Pasword;
	value.CodecNo = CodecNo;
	value.IsConfirmed = IsConfirmed;
	value.SizeFramerate = SizeFramerate;
	value.Resolution = Resolution;
	value.MacAddr = MacAddr;
	value.SubnetMask = SubnetMask;
	value.DefaultGW = DefaultGW;
	value.Status = Status;
	value.IsManual = IsManual;
	value.Audio = Audio;
	assign(value);
}

// The value's Status becomes the display status; _data's own Status stays
// empty, and an absent audio text becomes the present empty text.
void CameraData::assign(const CameraDataSt &value)
{
	setNo(value.No);
	setModelName(value.ModelName);
	setCameraName(value.CameraName);
	setIPAddress(value.IPAddress);
	setHTTPPort(value.HTTPPort);
	setRTSPPort(value.RTSPPort);
	setUser(value.User);
	setPasword(value.Pasword);
	setCodecNo(value.CodecNo);
	setIsConfirmed(value.IsConfirmed);
	setSizeFramerate(value.SizeFramerate);
	setResolution(value.Resolution);
	setMacAddr(value.MacAddr);
	setSubnetMask(value.SubnetMask);
	setDefaultGW(value.DefaultGW);
	// Status goes to _status, not into _data, so _data.Status keeps the empty text it got from
	// init.
	setStatus(value.Status);
	setIsManual(value.IsManual ? 1 : 0);
	setAudio(value.Audio.value_or(QString()));
}

std::shared_ptr<CameraData> CameraData::copy() const
{
	// The new record is built through the value constructor, so it starts with no signal
	// connections.
	auto other = std::make_shared<CameraData>(_data);
	other->setSizeFramerate(SizeFramerate());
	return other;
}

bool CameraData::AddressesMatch(const QString &a, const QString &b)
{
	if (a == b)
		return true;
	return (a == kUnregistered && b.isEmpty()) || (a.isEmpty() && b == kUnregistered);
}

bool CameraData::IsSameSettings(const CameraData &other) const
{
	// Compares the connection settings only: address, both ports, user, password, manual flag and
	// codec; names, model, status, audio and the network details are not looked at.
	return AddressesMatch(IPAddress(), other.IPAddress()) &&
	       HTTPPort() == other.HTTPPort() && RTSPPort() == other.RTSPPort() &&
	       User() == other.User() && Pasword() == other.Pasword() &&
	       IsManual() == other.IsManual() && CodecNo() == other.CodecNo();
}

bool CameraData::IsSameCamera(const CameraData &other) const
{
	// A looser test than IsSameSettings: address, HTTP port and codec, so a record with a new
	// password or RTSP port still counts as the same camera.
	return AddressesMatch(IPAddress(), other.IPAddress()) &&
	       HTTPPort() == other.HTTPPort() && CodecNo() == other.CodecNo();
}

bool CameraData::IsCleared() const
{
	// Accepts both empty and "Unregistered" addresses and ignores No, the stream fields, the
	// network details, status and audio; a record after Clear passes.
	return (IPAddress().isEmpty() || IPAddress() == kUnregistered) &&
	       ModelName().isEmpty() && CameraName().isEmpty() && User().isEmpty() &&
	       Pasword().isEmpty() && HTTPPort() == QLatin1String("80") &&
	       RTSPPort() == QLatin1String("554") && CodecNo() == 1 && IsManual() == 0 &&
	       IsConfirmed() == 1;
}

void CameraData::Clear()
{
	// Keeps No and Resolution; every other field goes back to its slot default, and each setter
	// signals only for fields that change.
	setModelName(QString());
	setCameraName(QString());
	setIPAddress(QString());
	setHTTPPort(QStringLiteral("80"));
	setRTSPPort(QStringLiteral("554"));
	setUser(QString());
	setPasword(QString());
	setCodecNo(1);
	setIsConfirmed(1);
	setSizeFramerate(QString());
	setMacAddr(QString());
	setSubnetMask(QString());
	setDefaultGW(QString());
	setStatus(QString());
	setIsManual(0);
	setAudio(QString());
}

// Each setter returns early on an equal value, so repeated writes emit no signal; the Status
// setter writes _status.
#define PARVOLO_SETTER(Name, Type, member)               \
	void CameraData::set##Name(Type value)           \
	{                                                \
		if (member == value)                     \
			return;                          \
		member = value;                          \
		Q_EMIT Name##Changed();                  \
	}

PARVOLO_SETTER(No, qint64, _data.No)
PARVOLO_SETTER(ModelName, const QString &, _data.ModelName)
PARVOLO_SETTER(CameraName, const QString &, _data.CameraName)
PARVOLO_SETTER(IPAddress, const QString &, _data.IPAddress)
PARVOLO_SETTER(HTTPPort, const QString &, _data.HTTPPort)
PARVOLO_SETTER(RTSPPort, const QString &, _data.RTSPPort)
PARVOLO_SETTER(User, const QString &, _data.User)
PARVOLO_SETTER(Pasword, const QString &, _data.Pasword)
PARVOLO_SETTER(CodecNo, qint64, _data.CodecNo)
PARVOLO_SETTER(IsConfirmed, qint64, _data.IsConfirmed)
PARVOLO_SETTER(SizeFramerate, const QString &, _data.SizeFramerate)
PARVOLO_SETTER(Resolution, const QString &, _data.Resolution)
PARVOLO_SETTER(MacAddr, const QString &, _data.MacAddr)
PARVOLO_SETTER(SubnetMask, const QString &, _data.SubnetMask)
PARVOLO_SETTER(DefaultGW, const QString &, _data.DefaultGW)
PARVOLO_SETTER(Status, const QString &, _status)

#undef PARVOLO_SETTER

void CameraData::setIsManual(int state)
{
	const bool manual = state == 1;
	if (_data.IsManual == manual)
		return;
	_data.IsManual = manual;
	Q_EMIT IsManualChanged();
}

void CameraData::setAudio(const QString &value)
{
	// An absent text falls through even when the new value is empty, so it becomes present.
	if (_data.Audio && *_data.Audio == value)
		return;
	// An absent text that becomes present-and-empty reads the same, so
	// observers are only told when the visible value changes.
	const bool visible = Audio() != value;
	_data.Audio = value;
	if (visible)
		Q_EMIT AudioChanged();
}
