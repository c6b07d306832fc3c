/*
 * Turns a failed reply of the accounts service into one engine::Failure that carries a numeric
 * code and a readable message. AuthFailure picks the text to judge from the reply: the API's error
 * document, the OAuth form of the token endpoint, or the bare HTTP status. AuthErrorCode then maps
 * that text to a code through the constant table in Messages(), falling back to looser tests from
 * the strictest to the loosest. Neither function keeps state besides that table, so the order of
 * the tests alone decides the result.
 */
#include "firebase/auth/AuthErrorMapping.h"

#include <cctype>
#include <string>
#include <unordered_map>

#include "firebase/internal/Replies.h"

namespace firebase::auth {
namespace {

// The table is built at the first call and lives until the program ends. Its keys are views of
// string literals, which live as long, so nothing is copied for them; a key made from a temporary
// string would dangle. Lookups are case-sensitive, so callers pass upper-case messages.
const std::unordered_map<std::string_view, ErrorCode>& Messages() {
    static const std::unordered_map<std::string_view, ErrorCode> table = {
        {"INVALID_CUSTOM_TOKEN", ErrorCode::InvalidCustomToken},
        {"CREDENTIAL_MISMATCH", ErrorCode::CustomTokenMismatch},
        {"INVALID_IDP_RESPONSE", ErrorCode::InvalidCredential},
        {"INVALID_PENDING_TOKEN", ErrorCode::InvalidCredential},
        {"USER_DISABLED", ErrorCode::UserDisabled},
        {"OPERATION_NOT_ALLOWED", ErrorCode::OperationNotAllowed},
        {"PASSWORD_LOGIN_DISABLED", ErrorCode::OperationNotAllowed},
        {"EMAIL_EXISTS", ErrorCode::EmailAlreadyInUse},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", ErrorCode::RequiresRecentLogin},
        {"FEDERATED_USER_ID_ALREADY_LINKED", ErrorCode::CredentialAlreadyInUse},
        {"PHONE_NUMBER_EXISTS", ErrorCode::CredentialAlreadyInUse},
        {"INVALID_EMAIL", ErrorCode::InvalidEmail},
        {"INVALID_PASSWORD", ErrorCode::WrongPassword},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", ErrorCode::TooManyRequests},
        {"USER_NOT_FOUND", ErrorCode::UserNotFound},
        {"EMAIL_NOT_FOUND", ErrorCode::UserNotFound},
        {"INVALID_PROVIDER_ID : Provider Id is not supported.", ErrorCode::NoSuchProvider},
        {"INVALID_PROVIDER_ID", ErrorCode::InvalidProviderId},
        {"INVALID_ID_TOKEN", ErrorCode::InvalidUserToken},
        {"INVALID_GRANT", ErrorCode::InvalidUserToken},
        {"INVALID_REFRESH_TOKEN", ErrorCode::InvalidUserToken},
        {"MISSING_REFRESH_TOKEN", ErrorCode::InvalidUserToken},
        {"TOKEN_EXPIRED", ErrorCode::UserTokenExpired},
        {"API_KEY_NOT_VALID", ErrorCode::InvalidApiKey},
        {"PROJECT_NOT_FOUND", ErrorCode::InvalidApiKey},
        {"INVALID_APP_CREDENTIAL", ErrorCode::AppNotAuthorized},
        {"WEAK_PASSWORD", ErrorCode::WeakPassword},
        {"EXPIRED_OOB_CODE", ErrorCode::ExpiredActionCode},
        {"INVALID_OOB_CODE", ErrorCode::InvalidActionCode},
        {"INVALID_MESSAGE_PAYLOAD", ErrorCode::InvalidMessagePayload},
        {"INVALID_PHONE_NUMBER", ErrorCode::InvalidPhoneNumber},
        {"MISSING_PHONE_NUMBER", ErrorCode::MissingPhoneNumber},
        {"INVALID_RECIPIENT_EMAIL", ErrorCode::InvalidRecipientEmail},
        {"INVALID_SENDER", ErrorCode::InvalidSender},
        {"INVALID_CODE", ErrorCode::InvalidVerificationCode},
        {"INVALID_SESSION_INFO", ErrorCode::InvalidVerificationId},
        {"INVALID_TEMPORARY_PROOF", ErrorCode::InvalidVerificationId},
        {"MISSING_CODE", ErrorCode::MissingVerificationCode},
        {"MISSING_SESSION_INFO", ErrorCode::MissingVerificationId},
        {"MISSING_EMAIL", ErrorCode::MissingEmail},
        {"MISSING_PASSWORD", ErrorCode::MissingPassword},
        {"QUOTA_EXCEEDED", ErrorCode::QuotaExceeded},
        {"SESSION_EXPIRED", ErrorCode::SessionExpired},
        {"APP_NOT_VERIFIED", ErrorCode::AppNotVerified},
        {"CAPTCHA_CHECK_FAILED", ErrorCode::CaptchaCheckFailed},
        {"MISSING_APP_CREDENTIAL", ErrorCode::MissingAppCredential},
        {"INVALID_CLIENT_ID", ErrorCode::InvalidClientId},
        {"INVALID_CONTINUE_URI", ErrorCode::InvalidContinueUri},
        {"MISSING_CONTINUE_URI", ErrorCode::MissingContinueUri},
        {"MISSING_IOS_BUNDLE_ID", ErrorCode::MissingIosBundleId},
        {"UNAUTHORIZED_DOMAIN", ErrorCode::UnauthorizedDomain},
        {"DYNAMIC_LINK_NOT_ACTIVATED", ErrorCode::DynamicLinkNotActivated},
        {"TENANT_ID_MISMATCH", ErrorCode::TenantIdMismatch},
        {"UNSUPPORTED_TENANT_OPERATION", ErrorCode::UnsupportedTenantOperation},
        {"INVALID_DYNAMIC_LINK_DOMAIN", ErrorCode::InvalidLinkDomain},
        {"REJECTED_CREDENTIAL", ErrorCode::RejectedCredential},
        {"PHONE_NUMBER_NOT_FOUND", ErrorCode::PhoneNumberNotFound},
        {"INVALID_TENANT_ID", ErrorCode::InvalidTenantId},
        {"MISSING_CLIENT_IDENTIFIER", ErrorCode::MissingClientIdentifier},
        {"MISSING_MFA_PENDING_CREDENTIAL", ErrorCode::MissingMultiFactorSession},
        {"MISSING_MFA_ENROLLMENT_ID", ErrorCode::MissingMultiFactorInfo},
        {"INVALID_MFA_PENDING_CREDENTIAL", ErrorCode::InvalidMultiFactorSession},
        {"MFA_ENROLLMENT_NOT_FOUND", ErrorCode::MultiFactorInfoNotFound},
        {"ADMIN_ONLY_OPERATION", ErrorCode::AdminRestrictedOperation},
        {"UNVERIFIED_EMAIL", ErrorCode::UnverifiedEmail},
        {"SECOND_FACTOR_EXISTS", ErrorCode::SecondFactorAlreadyEnrolled},
        {"SECOND_FACTOR_LIMIT_EXCEEDED", ErrorCode::MaximumSecondFactorCountExceeded},
        {"UNSUPPORTED_FIRST_FACTOR", ErrorCode::UnsupportedFirstFactor},
        {"EMAIL_CHANGE_NEEDS_VERIFICATION", ErrorCode::EmailChangeNeedsVerification},
    };
    return table;
}

} // namespace

// Shows why the whole message goes first: "INVALID_PROVIDER_ID : Provider Id is not supported."
// has its own entry (NoSuchProvider), while its first word alone would give InvalidProviderId.
// Without a reason argument, the tests on reason cannot match.
ErrorCode AuthErrorCode(std::string_view message, std::string_view reason) {
    const auto& table = Messages();
    if (auto exact = table.find(message); exact != table.end()) return exact->second;
    // Cuts at the first blank or colon, whichever comes earlier. For "WEAK_PASSWORD : too short"
    // the cut is 13, the word looked up is "WEAK_PASSWORD" and the result is WeakPassword. A
    // message without either character was already looked up whole, so it skips this step.
    std::size_t cut = message.find_first_of(" :");
    if (cut != std::string_view::npos) {
        if (auto word = table.find(message.substr(0, cut)); word != table.end()) return word->second;
    }
    // Reached when the known word is not at the start of the message, for instance behind a
    // prefix.
    if (message.find("TOO_MANY_ATTEMPTS_TRY_LATER") != std::string_view::npos) return ErrorCode::TooManyRequests;
    // The key errors come as prose, so the word lookup sees just "Bad" or "API" and finds nothing.
    // "Bad Request" is too general by itself and counts only together with its reason; rfind with
    // position 0 is a test of the prefix.
    if ((message == "Bad Request" && reason == "keyInvalid") || message.rfind("API key not valid", 0) == 0)
        return ErrorCode::InvalidApiKey;
    if (reason == "ipRefererBlocked") return ErrorCode::AppNotAuthorized;
    if (message.find("WEAK_PASSWORD") != std::string_view::npos) return ErrorCode::WeakPassword;
    return ErrorCode::Failure;
}

// The tests run from "no answer at all" to "an answer nobody can read", and the first that applies
// wins. The status is looked at last, so a 429 that brings an error document gets the code of its
// message.
engine::Failure AuthFailure(const platform::HttpResponse& response) {
    if (response.NetworkFailed()) return firebase::detail::NetworkFailure("the accounts service", response);
    if (auto error = firebase::detail::ReadApiError(response.Body); error && !error->Message.empty())
        return MakeFailure(AuthErrorCode(error->Message, error->Reason), error->Message);
    // The token endpoint may answer in the OAuth form {"error":"invalid_grant","error_description":...}.
    if (auto doc = firebase::detail::ParseObject(response.Body)) {
        // Here "error" is a string, where the API's own document has an object. The table holds
        // upper-case keys, so "invalid_grant" is looked up as "INVALID_GRANT" and gives
        // InvalidUserToken, while the failure keeps the text as the server wrote it.
        auto error = doc->find("error");
        if (error != doc->end() && error->is_string()) {
            std::string upper = error->get<std::string>();
            // The cast to unsigned char is needed: toupper is undefined for negative values, which
            // a plain char can hold for bytes above 127.
            for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return MakeFailure(AuthErrorCode(upper), error->get<std::string>());
        }
    }
    // With no message left to map, the status is the last hint; the failure's text then describes
    // the status.
    if (response.Status == 429) return MakeFailure(ErrorCode::TooManyRequests, firebase::detail::DescribeStatus(response));
    return MakeFailure(ErrorCode::Failure,
                       "the accounts service answered with no error document (" +
                           firebase::detail::DescribeStatus(response) + ")");
}

} // namespace firebase::auth
