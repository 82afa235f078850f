#pragma once

// The maker's addresses shown by the About box and the status bar link.

namespace ok::console {

inline constexpr char kCompanyWebsite[] = "https://kestrana.example.org/";
inline constexpr char kProductPage[] = "https://kestrana.example.org/ostrik-kestrana/";
inline constexpr char kSalesEmail[] = "sales@kestrana.example.org";
inline constexpr char kSupportEmail[] = "support@kestrana.example.org";

}  // namespace ok::console
