#pragma once
// The numeric codes the clients put on failed tasks and their names. They are
// the numbers of the authentication service's error enumeration, which names
// every backend failure when it is shown (the app's AuthErrorEnum is this
// enumeration). Each code is listed once, with its name, in the list below.
//
//   accounts      the server's error message, mapped as in auth/AuthErrorMapping.h
//   every client  no answer, a time-out or a reply cut short: NetworkRequestFailed
//                 an answer that does not read as the expected document: Failure
//                 HTTP 429: TooManyRequests; other error statuses: Failure
//   database      "Permission denied" (401/403): OperationNotAllowed,
//                 "Auth token is expired": UserTokenExpired,
//                 "Could not parse auth token.": InvalidUserToken; a listener the
//                 server cancels or refuses: OperationNotAllowed
//   file store    401: InvalidUserToken (NoSignedInUser when no token was sent),
//                 403: OperationNotAllowed, 404: Failure with the server's message
//   functions     an error status: Failure (429: TooManyRequests)
//   remote config a throttled fetch (429): TooManyRequests
//   analytics     an event the endpoint refuses: Failure

#include <optional>
#include <string>
#include <string_view>

#include "engine/tasks/Failure.h"

// Each code once: X(name, number).
#define FIREBASE_ERROR_CODES(X) \
    X(None, 0) \
    X(Failure, 1) \
    X(InvalidCustomToken, 2) \
    X(CustomTokenMismatch, 3) \
    X(InvalidCredential, 4) \
    X(UserDisabled, 5) \
    X(AccountExistsWithDifferentCredentials, 6) \
    X(OperationNotAllowed, 7) \
    X(EmailAlreadyInUse, 8) \
    X(RequiresRecentLogin, 9) \
    X(CredentialAlreadyInUse, 10) \
    X(InvalidEmail, 11) \
    X(WrongPassword, 12) \
    X(TooManyRequests, 13) \
    X(UserNotFound, 14) \
    X(ProviderAlreadyLinked, 15) \
    X(NoSuchProvider, 16) \
    X(InvalidUserToken, 17) \
    X(UserTokenExpired, 18) \
    X(NetworkRequestFailed, 19) \
    X(InvalidApiKey, 20) \
    X(AppNotAuthorized, 21) \
    X(UserMismatch, 22) \
    X(WeakPassword, 23) \
    X(NoSignedInUser, 24) \
    X(ApiNotAvailable, 25) \
    X(ExpiredActionCode, 26) \
    X(InvalidActionCode, 27) \
    X(InvalidMessagePayload, 28) \
    X(InvalidPhoneNumber, 29) \
    X(MissingPhoneNumber, 30) \
    X(InvalidRecipientEmail, 31) \
    X(InvalidSender, 32) \
    X(InvalidVerificationCode, 33) \
    X(InvalidVerificationId, 34) \
    X(MissingVerificationCode, 35) \
    X(MissingVerificationId, 36) \
    X(MissingEmail, 37) \
    X(MissingPassword, 38) \
    X(QuotaExceeded, 39) \
    X(RetryPhoneAuth, 40) \
    X(SessionExpired, 41) \
    X(AppNotVerified, 42) \
    X(AppVerificationFailed, 43) \
    X(CaptchaCheckFailed, 44) \
    X(InvalidAppCredential, 45) \
    X(MissingAppCredential, 46) \
    X(InvalidClientId, 47) \
    X(InvalidContinueUri, 48) \
    X(MissingContinueUri, 49) \
    X(KeychainError, 50) \
    X(MissingAppToken, 51) \
    X(MissingIosBundleId, 52) \
    X(NotificationNotForwarded, 53) \
    X(UnauthorizedDomain, 54) \
    X(WebContextAlreadyPresented, 55) \
    X(WebContextCancelled, 56) \
    X(DynamicLinkNotActivated, 57) \
    X(Cancelled, 58) \
    X(InvalidProviderId, 59) \
    X(WebInternalError, 60) \
    X(WebStorateUnsupported, 61) \
    X(TenantIdMismatch, 62) \
    X(UnsupportedTenantOperation, 63) \
    X(InvalidLinkDomain, 64) \
    X(RejectedCredential, 65) \
    X(PhoneNumberNotFound, 66) \
    X(InvalidTenantId, 67) \
    X(MissingClientIdentifier, 68) \
    X(MissingMultiFactorSession, 69) \
    X(MissingMultiFactorInfo, 70) \
    X(InvalidMultiFactorSession, 71) \
    X(MultiFactorInfoNotFound, 72) \
    X(AdminRestrictedOperation, 73) \
    X(UnverifiedEmail, 74) \
    X(SecondFactorAlreadyEnrolled, 75) \
    X(MaximumSecondFactorCountExceeded, 76) \
    X(UnsupportedFirstFactor, 77) \
    X(EmailChangeNeedsVerification, 78) \
    X(Unimplemented, -1)

namespace firebase {

enum class ErrorCode : int {
#define FIREBASE_ERROR_CODE_ENUMERATOR(name, number) name = number,
    FIREBASE_ERROR_CODES(FIREBASE_ERROR_CODE_ENUMERATOR)
#undef FIREBASE_ERROR_CODE_ENUMERATOR
};

struct ErrorCodeName {
    ErrorCode Code;
    std::string_view Name;
};

// Every code with its name, in the order of the list.
inline constexpr ErrorCodeName ErrorCodeNames[] = {
#define FIREBASE_ERROR_CODE_NAME(name, number) {ErrorCode::name, #name},
    FIREBASE_ERROR_CODES(FIREBASE_ERROR_CODE_NAME)
#undef FIREBASE_ERROR_CODE_NAME
};

// The name of a code ("WrongPassword"); nothing for a number no code has.
constexpr std::optional<std::string_view> NameOfErrorCode(int code) {
    for (const auto& entry : ErrorCodeNames)
        if (static_cast<int>(entry.Code) == code) return entry.Name;
    return std::nullopt;
}

inline engine::Failure MakeFailure(ErrorCode code, std::string message) {
    return engine::Failure::WithCode(static_cast<int>(code), std::move(message));
}

} // namespace firebase
