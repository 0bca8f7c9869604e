# The Twitch account: sign-in, token and the Helix calls.
find_package(Qt6 REQUIRED COMPONENTS Network)
list(APPEND QM_OUTPUTS_SOURCES TwitchAccount.cpp TwitchError.cpp TwitchRedirectListener.cpp
  TwitchSignIn.cpp)
list(APPEND QM_OUTPUTS_DEPS Qt6::Network qm_platform_keychain)
