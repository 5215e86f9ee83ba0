#pragma once

namespace UserConstants {

// The support QQ number named in the forgotten-password text.
constexpr char SupportQQ[] = "800012345";
// The mail domain of QQ numbers: the e-mail address proposed from a QQ number.
constexpr char QQMailDomain[] = "qq.com";
// Provider keys of the stored number-check provider.
constexpr char ProviderFirst[] = "tessaly";
constexpr char ProviderSecond[] = "quellin";

} // namespace UserConstants
