#pragma once

// Whose login key a service's calls carry: the sign-on's, or the one the provider's service
// gave the provider account at its own login (Account::loginKey()).
enum class AccountLogin { SignOn, Provider };
