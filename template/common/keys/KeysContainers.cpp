// The key containers are constants only; this unit gives the module a body
// and checks that the headers stand on their own.
#include "template/common/keys/AdsKeysContainer.hpp"
#include "template/common/keys/OptionsKeysContainer.hpp"
#include "template/common/keys/ProgressKeysContainer.hpp"
