// Backend choice, stored sessions and machine id, device login, session check and consent, against a fake
// backend on 127.0.0.1 and real files in a temporary HOME.
#include "AccountTestSupport.h"

#include "Account/OrvaneAIAuth.h"
#include "OrvaneAISettings.h"
#include "Account/OrvaneAITelemetry.h"

#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "StandIn/Clock.h"
#include "StandIn/HttpFakeTransport.h"
#include "UObject/UnrealType.h"
#include "StandIn/LogCapture.h"

#include <sys/stat.h>

using namespace OrvaneAccountTest;
using OrvaneAIAuth::EValidateResult;

namespace
{
	FOrvaneAIAuthSession FullSession(const TCHAR* Token = TEXT("tok-secret-123"))
	{
		return FOrvaneAIAuthSession{ Token, TEXT("machine-1"), TEXT("user-1"), TEXT("ada@example.com"), TEXT("Ada") };
	}

	int FileMode(const FString& Path)
	{
		struct stat Info {};
		return ::stat(TCHAR_TO_UTF8(*Path), &Info) == 0 ? int(Info.st_mode & 0777) : -1;
	}

	struct FScopedBackendSetting
	{
		FScopedBackendSetting(EOrvaneAIBackend Backend, const FString& CustomUrl = FString())
		{
			UOrvaneAISettings* Settings = GetMutableDefault<UOrvaneAISettings>();
			Settings->Backend = Backend;
			Settings->CustomUrl = CustomUrl;
		}
		~FScopedBackendSetting()
		{
			UOrvaneAISettings* Settings = GetMutableDefault<UOrvaneAISettings>();
			Settings->Backend = EOrvaneAIBackend::Production;
			Settings->CustomUrl.Empty();
		}
	};

	class FAuthTest : public FAccountTest
	{
	protected:
		OrvaneAIAuth::FStartResult Start()
		{
			TOptional<OrvaneAIAuth::FStartResult> Result;
			OrvaneAIAuth::BeginDeviceLogin([&](const OrvaneAIAuth::FStartResult& R) { Result = R; });
			PumpUntil([&]() { return Result.IsSet(); });
			return Result.Get(OrvaneAIAuth::FStartResult());
		}
		OrvaneAIAuth::FPollResult Poll(const FString& Code = TEXT("dev-code"))
		{
			TOptional<OrvaneAIAuth::FPollResult> Result;
			OrvaneAIAuth::PollOnce(Code, [&](const OrvaneAIAuth::FPollResult& R) { Result = R; });
			PumpUntil([&]() { return Result.IsSet(); });
			return Result.Get(OrvaneAIAuth::FPollResult());
		}
		TPair<EValidateResult, FOrvaneAIAuthSession> Validate(double FreshSeconds = -1.0)
		{
			TOptional<TPair<EValidateResult, FOrvaneAIAuthSession>> Result;
			auto OnDone = [&](EValidateResult R, const FOrvaneAIAuthSession& S) { Result = TPair<EValidateResult, FOrvaneAIAuthSession>(R, S); };
			if (FreshSeconds < 0) { OrvaneAIAuth::ValidateSession(OnDone); }
			else { OrvaneAIAuth::EnsureFreshValidSession(FreshSeconds, OnDone); }
			PumpUntil([&]() { return Result.IsSet(); });
			return Result.Get(TPair<EValidateResult, FOrvaneAIAuthSession>(EValidateResult::TransientFailure, FOrvaneAIAuthSession()));
		}
	};
}

TEST_F(FAuthTest, BackendUrlFollowsEnvironmentThenSettings)
{
	{
		FScopedBackendSetting Setting(EOrvaneAIBackend::Development);
		Env.Set(TEXT("ORVANE_BACKEND_URL"), TEXT("http://Example.test:9/base/"));
		EXPECT_EQ(OrvaneAIAuth::GetBackendUrl(), TEXT("http://Example.test:9/base/"));
		Env.Set(TEXT("ORVANE_BACKEND_URL"), TEXT(""));
		EXPECT_EQ(OrvaneAIAuth::GetBackendUrl(), OrvaneAIAuth::DevelopmentBackendUrl);
	}
	Env.Unset(TEXT("ORVANE_BACKEND_URL"));
	EXPECT_EQ(OrvaneAIAuth::GetBackendUrl(), OrvaneAIAuth::ProductionBackendUrl);
	EXPECT_TRUE(FString(OrvaneAIAuth::ProductionBackendUrl).StartsWith(TEXT("https://")));
	{
		FScopedBackendSetting Setting(EOrvaneAIBackend::Custom, TEXT("http://my.backend:8080"));
		EXPECT_EQ(OrvaneAIAuth::GetBackendUrl(), TEXT("http://my.backend:8080"));
	}
	{
		FScopedBackendSetting Setting(EOrvaneAIBackend::Custom);
		EXPECT_EQ(OrvaneAIAuth::GetBackendUrl(), OrvaneAIAuth::ProductionBackendUrl);
	}
}

TEST(AuthNaming, JoinUrlAndCredentialsFileNames)
{
	using namespace OrvaneAIAuthInternal;
	EXPECT_EQ(JoinUrl(TEXT("http://h/"), TEXT("/auth/plugin/me")), TEXT("http://h/auth/plugin/me"));
	EXPECT_EQ(JoinUrl(TEXT("http://h"), TEXT("auth/plugin/me")), TEXT("http://h/auth/plugin/me"));
	EXPECT_EQ(JoinUrl(TEXT("http://h"), TEXT("/x")), TEXT("http://h/x"));
	EXPECT_EQ(JoinUrl(TEXT("http://h//"), TEXT("/x")), TEXT("http://h//x"));

	const FString Production = OrvaneAIAuth::ProductionBackendUrl;
	EXPECT_EQ(CredentialsFileNameForUrl(Production), TEXT("credentials.json"));
	EXPECT_EQ(CredentialsFileNameForUrl(Production.ToUpper() + TEXT("/some/path")), TEXT("credentials.json"));
	EXPECT_EQ(CredentialsFileNameForUrl(TEXT("https://My_Host:8080/api")), TEXT("credentials-my-host-8080.json"));
	EXPECT_EQ(CredentialsFileNameForUrl(TEXT("HTTP://127.0.0.1:5000")), TEXT("credentials-127.0.0.1-5000.json"));
	EXPECT_EQ(CredentialsFileNameForUrl(TEXT("")), TEXT("credentials.json"));
}

TEST_F(FAuthTest, SessionRoundTripKeepsTheTokenOutOfClearTextAndOwnerOnly)
{
	EXPECT_FALSE(OrvaneAIAuth::HasSession());
	FOrvaneAIAuthSession Loaded;
	EXPECT_FALSE(OrvaneAIAuth::LoadSession(Loaded));

	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession()));
	EXPECT_TRUE(OrvaneAIAuth::HasSession());
	ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_EQ(Loaded.Token, TEXT("tok-secret-123"));
	EXPECT_EQ(Loaded.MachineId, TEXT("machine-1"));
	EXPECT_EQ(Loaded.UserId, TEXT("user-1"));
	EXPECT_EQ(Loaded.Email, TEXT("ada@example.com"));
	EXPECT_EQ(Loaded.DisplayName, TEXT("Ada"));

	TArray<FString> Files;
	IFileManager::Get().FindFilesRecursive(Files, *ConfigDir(), TEXT("*"), true, false);
	ASSERT_EQ(Files.Num(), 2);
	for (const FString& File : Files)
	{
		EXPECT_EQ(FileMode(File), 0600) << Utf8(File);
		EXPECT_EQ(UE::StandIn::Test::ReadFileBytes(Utf8(File)).find("tok-secret-123"), std::string::npos) << Utf8(File);
	}

	EXPECT_FALSE(OrvaneAIAuth::SaveSession(FullSession(TEXT(""))));
	ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_EQ(Loaded.Token, TEXT("tok-secret-123"));

	EXPECT_TRUE(OrvaneAIAuth::ClearSession());
	EXPECT_FALSE(OrvaneAIAuth::HasSession());
	EXPECT_FALSE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_TRUE(OrvaneAIAuth::ClearSession());
}

TEST_F(FAuthTest, SessionsStayApartPerBackend)
{
	Env.Unset(TEXT("ORVANE_BACKEND_URL"));
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession(TEXT("prod-token"))));
	{
		FScopedBackendSetting Setting(EOrvaneAIBackend::Development);
		EXPECT_FALSE(OrvaneAIAuth::HasSession());
		ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession(TEXT("dev-token"))));
		EXPECT_TRUE(OrvaneAIAuth::ClearSession());
	}
	FOrvaneAIAuthSession Loaded;
	ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_EQ(Loaded.Token, TEXT("prod-token"));
}

TEST_F(FAuthTest, PlainFormCredentialsFileStillLoads)
{
	const FString Path = ConfigDir() / OrvaneAIAuthInternal::CredentialsFileNameForUrl(Backend.BaseUrl());
	FFileHelper::SaveStringToFile(TEXT("{\"token\": \"legacy\", \"machine_id\": \"m\", \"user_id\": \"u\", \"email\": 5}"), *Path);
	FOrvaneAIAuthSession Loaded;
	ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_EQ(Loaded.Token, TEXT("legacy"));
	EXPECT_EQ(Loaded.UserId, TEXT("u"));
	FFileHelper::SaveStringToFile(TEXT("not json"), *Path);
	EXPECT_FALSE(OrvaneAIAuth::LoadSession(Loaded));
	EXPECT_TRUE(OrvaneAIAuth::HasSession());
}

TEST_F(FAuthTest, MachineIdIsStableAndReplacedWhenBlank)
{
	const FString First = OrvaneAIAuth::GetMachineId();
	EXPECT_EQ(First.Len(), 36);
	EXPECT_EQ(First, First.ToLower());
	EXPECT_EQ(OrvaneAIAuth::GetMachineId(), First);
	EXPECT_EQ(FileMode(ConfigDir() / TEXT("machine_id")), 0600);

	FFileHelper::SaveStringToFile(TEXT("  \n"), *(ConfigDir() / TEXT("machine_id")));
	const FString Second = OrvaneAIAuth::GetMachineId();
	EXPECT_NE(Second, First);
	EXPECT_EQ(Second.Len(), 36);

	FFileHelper::SaveStringToFile(TEXT("  custom-id \n"), *(ConfigDir() / TEXT("machine_id")));
	EXPECT_EQ(OrvaneAIAuth::GetMachineId(), TEXT("custom-id"));
}

TEST_F(FAuthTest, DeviceLoginStartSendsMachineHintAndReadsTheCode)
{
	Env.Set(TEXT("ORVANE_VERCEL_BYPASS"), TEXT("bypass-value"));
	Backend.Reply("/auth/plugin/start", 200, R"({"code":"c1","confirm_number":"42","verification_url":"https://v","expires_in_seconds":600})");
	const OrvaneAIAuth::FStartResult Result = Start();
	EXPECT_TRUE(Result.bOk) << Utf8(Result.Error);
	EXPECT_EQ(Result.Code, TEXT("c1"));
	EXPECT_EQ(Result.ConfirmNumber, TEXT("42"));
	EXPECT_EQ(Result.ExpiresInSeconds, 600);
	EXPECT_EQ(Result.PollIntervalSeconds, 2);

	const std::vector<FReceived> Requests = Backend.ReceivedOn("/auth/plugin/start");
	ASSERT_EQ(Requests.size(), 1u);
	EXPECT_EQ(Requests[0].Method, "POST");
	EXPECT_EQ(Requests[0].Header("Content-Type"), "application/json");
	EXPECT_EQ(Requests[0].Header("Accept"), "application/json");
	EXPECT_EQ(Requests[0].Header("x-vercel-protection-bypass"), "bypass-value");
	EXPECT_FALSE(Requests[0].HasHeader("Authorization"));
	const FString Body = Str(Requests[0].Body);
	EXPECT_TRUE(Body.Contains(TEXT("\"machine_hint\"")));
	EXPECT_TRUE(Body.Contains(FString::Printf(TEXT("\"machine_id\": \"%s\""), *OrvaneAIAuth::GetMachineId())));
	EXPECT_TRUE(Body.Contains(TEXT("\"os\": \"mac\"")));
	EXPECT_TRUE(Body.Contains(TEXT("\"plugin_version\"")));
}

TEST_F(FAuthTest, DeviceLoginStartFailures)
{
	struct FCase { int Status; std::string Body; const TCHAR* Error; int32 Interval; };
	const FCase Cases[] = {
		{ 500, R"({"code":"c"})", TEXT("Backend HTTP 500."), 2 },
		{ 200, "not json", TEXT("Malformed response from backend."), 2 },
		{ 200, R"({"code":"c","confirm_number":"","verification_url":"u","poll_interval_seconds":0})", TEXT("Backend response missing code, confirm_number, or verification_url."), 1 },
		{ 200, R"({"code":"c","confirm_number":"1","verification_url":"u","poll_interval_seconds":-5})", TEXT(""), 1 },
		{ 200, R"({"code":"c","confirm_number":"1","verification_url":"u","poll_interval_seconds":7})", TEXT(""), 7 },
	};
	for (const FCase& Case : Cases)
	{
		Backend.Reply("/auth/plugin/start", Case.Status, Case.Body);
		const OrvaneAIAuth::FStartResult Result = Start();
		EXPECT_EQ(Result.Error, Case.Error) << Case.Body;
		EXPECT_EQ(Result.bOk, FString(Case.Error).IsEmpty()) << Case.Body;
		if (Case.Status == 200 && Case.Body != "not json") { EXPECT_EQ(Result.PollIntervalSeconds, Case.Interval) << Case.Body; }
	}

	Env.Set(TEXT("ORVANE_BACKEND_URL"), TEXT("http://127.0.0.1:1"));
	EXPECT_EQ(Start().Error, TEXT("Network error contacting Orvane backend."));
}

TEST_F(FAuthTest, PollAnswers)
{
	struct FCase { int Status; std::string Body; int32 Expected; const TCHAR* Error; };
	const FCase Cases[] = {
		{ 410, R"({"status":"claimed","token":"t"})", 3, TEXT("") },
		{ 404, "", 2, TEXT("") },
		{ 503, "", 4, TEXT("Backend HTTP 503.") },
		{ 200, "<html>", 4, TEXT("Malformed response.") },
		{ 200, R"({"status":"PENDING"})", 0, TEXT("") },
		{ 200, R"({"status":"claimed"})", 4, TEXT("Claimed response missing token.") },
		{ 200, R"({"status":"denied"})", 4, TEXT("Unexpected status: denied") },
		{ 200, R"({})", 4, TEXT("Unexpected status: ") },
	};
	for (const FCase& Case : Cases)
	{
		Backend.Reply("/auth/plugin/poll", Case.Status, Case.Body);
		const OrvaneAIAuth::FPollResult Result = Poll();
		EXPECT_EQ(Result.Status, Case.Expected) << Case.Status << " " << Case.Body;
		EXPECT_EQ(Result.Error, Case.Error) << Case.Body;
		EXPECT_TRUE(Result.Session.Token.IsEmpty());
	}

	Backend.Reply("/auth/plugin/poll", 200, R"({"status":"claimed","token":"tok-9","user":{"id":"u9","email":"e@x","display_name":"Eve"}})");
	const OrvaneAIAuth::FPollResult Claimed = Poll(TEXT("code \"7\""));
	EXPECT_EQ(Claimed.Status, 1);
	EXPECT_EQ(Claimed.Session.Token, TEXT("tok-9"));
	EXPECT_EQ(Claimed.Session.UserId, TEXT("u9"));
	EXPECT_EQ(Claimed.Session.DisplayName, TEXT("Eve"));
	EXPECT_EQ(Claimed.Session.MachineId, OrvaneAIAuth::GetMachineId());
	EXPECT_FALSE(OrvaneAIAuth::HasSession()) << "a claimed login is returned, not stored";
	const FReceived Last = Backend.ReceivedOn("/auth/plugin/poll").back();
	EXPECT_NE(Last.Body.find(R"("code": "code \"7\"")"), std::string::npos) << Last.Body;
	EXPECT_FALSE(Last.HasHeader("Authorization"));

	Backend.Reply("/auth/plugin/poll", 200, R"({"status":"claimed","token":"tok-9"})");
	const OrvaneAIAuth::FPollResult NoUser = Poll();
	EXPECT_EQ(NoUser.Status, 1);
	EXPECT_TRUE(NoUser.Session.UserId.IsEmpty());
	EXPECT_FALSE(NoUser.Session.MachineId.IsEmpty());
}

TEST_F(FAuthTest, ValidateWithoutSessionAnswersAtOnce)
{
	bool bCalled = false;
	OrvaneAIAuth::ValidateSession([&](EValidateResult Result, const FOrvaneAIAuthSession& Session)
	{
		bCalled = true;
		EXPECT_EQ(Result, EValidateResult::Unauthorized);
		EXPECT_TRUE(Session.Token.IsEmpty());
	});
	EXPECT_TRUE(bCalled);
	EXPECT_TRUE(Backend.Received().empty());
}

TEST_F(FAuthTest, ValidateOutcomes)
{
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession()));

	Backend.Reply("/auth/plugin/me", 500);
	const auto ServerError = Validate();
	EXPECT_EQ(ServerError.Key, EValidateResult::TransientFailure);
	EXPECT_EQ(ServerError.Value.Token, TEXT("tok-secret-123"));
	EXPECT_TRUE(OrvaneAIAuth::HasSession());
	const FReceived Check = Backend.ReceivedOn("/auth/plugin/me").back();
	EXPECT_EQ(Check.Method, "GET");
	EXPECT_EQ(Check.Header("Authorization"), "Bearer tok-secret-123");
	EXPECT_FALSE(Check.HasHeader("Content-Type"));

	for (const std::string& Body : { std::string("[1]"), std::string(R"({"telemetry":{}})"), std::string(R"({"user":{"id":""}})")})
	{
		Backend.Reply("/auth/plugin/me", 200, Body);
		EXPECT_EQ(Validate().Key, EValidateResult::TransientFailure) << Body;
	}

	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"u2","email":"new@x"},"telemetry":{"runs":false,"consented_at":""}})");
	const auto Answer = Validate();
	const FOrvaneAIAuthSession& Refreshed = Answer.Value;
	EXPECT_EQ(Answer.Key, EValidateResult::Valid);
	EXPECT_EQ(Refreshed.Token, TEXT("tok-secret-123"));
	EXPECT_EQ(Refreshed.MachineId, TEXT("machine-1"));
	EXPECT_EQ(Refreshed.UserId, TEXT("u2"));
	EXPECT_EQ(Refreshed.Email, TEXT("new@x"));
	EXPECT_TRUE(Refreshed.DisplayName.IsEmpty());
	EXPECT_TRUE(OrvaneAITelemetry::IsConsentKnown());
	EXPECT_FALSE(OrvaneAITelemetry::HasConsented());

	Backend.Reply("/auth/plugin/me", 401);
	const auto Rejected = Validate();
	EXPECT_EQ(Rejected.Key, EValidateResult::Unauthorized);
	EXPECT_TRUE(Rejected.Value.Token.IsEmpty());
	EXPECT_FALSE(OrvaneAIAuth::HasSession());
}

TEST_F(FAuthTest, FreshCheckReusesAValidResultForItsWindow)
{
	UE::StandIn::FScopedFrozenClock Clock;
	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"u1"}})");
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession()));

	// Clear of the window's edge: the clock's seconds are doubles, so a difference of exactly 60 may round below it.
	UE::StandIn::AdvanceClock(59.5);
	EXPECT_EQ(Validate(60.0).Key, EValidateResult::Valid);
	EXPECT_TRUE(Backend.ReceivedOn("/auth/plugin/me").empty()) << "a session just stored counts as confirmed";

	UE::StandIn::AdvanceClock(1.0);
	EXPECT_EQ(Validate(60.0).Key, EValidateResult::Valid);
	EXPECT_EQ(Backend.ReceivedOn("/auth/plugin/me").size(), 1u);

	EXPECT_EQ(Validate(60.0).Key, EValidateResult::Valid);
	EXPECT_EQ(Backend.ReceivedOn("/auth/plugin/me").size(), 1u);

	OrvaneAIAuth::Logout();
	EXPECT_FALSE(OrvaneAIAuth::HasSession());
	EXPECT_EQ(Validate(60.0).Key, EValidateResult::Unauthorized);
}

TEST_F(FAuthTest, TelemetryConsent)
{
	TOptional<bool> Answer;
	OrvaneAIAuth::AcceptTelemetryConsent([&](bool bOk) { Answer = bOk; });
	ASSERT_TRUE(Answer.IsSet());
	EXPECT_FALSE(*Answer);

	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession()));
	UE::StandIn::FLogCapture Log;
	Backend.Reply("/auth/plugin/telemetry/consent", 403);
	Answer.Reset();
	OrvaneAIAuth::AcceptTelemetryConsent([&](bool bOk) { Answer = bOk; });
	PumpUntil([&]() { return Answer.IsSet(); });
	EXPECT_FALSE(*Answer);
	EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIAuth"), ELogVerbosity::Warning, TEXT("AcceptTelemetryConsent: failed (net_ok=1 http=403)")));

	Backend.Reply("/auth/plugin/telemetry/consent", 204);
	Answer.Reset();
	OrvaneAIAuth::AcceptTelemetryConsent([&](bool bOk) { Answer = bOk; });
	PumpUntil([&]() { return Answer.IsSet(); });
	EXPECT_TRUE(*Answer);
	EXPECT_TRUE(OrvaneAITelemetry::HasConsented());
	const FReceived Consent = Backend.ReceivedOn("/auth/plugin/telemetry/consent").back();
	EXPECT_EQ(Consent.Method, "POST");
	EXPECT_EQ(Consent.Header("Authorization"), "Bearer tok-secret-123");
	EXPECT_EQ(Consent.Header("Content-Type"), "application/json");
	EXPECT_TRUE(Consent.Body.empty());
}

TEST_F(FAuthTest, SettingsClassIsRegisteredForTheSettingsPage)
{
	UClass* Class = UOrvaneAISettings::StaticClass();
	ASSERT_NE(Class, nullptr);
	EXPECT_EQ(Class->GetName(), TEXT("OrvaneAISettings"));
	EXPECT_TRUE(Class->IsChildOf(UDeveloperSettings::StaticClass()));
	EXPECT_TRUE(Class->HasAnyClassFlags(CLASS_DefaultConfig));
	EXPECT_EQ(GetDefault<UOrvaneAISettings>()->GetCategoryName(), FName(TEXT("Plugins")));
	EXPECT_EQ(GetDefault<UOrvaneAISettings>()->Backend, EOrvaneAIBackend::Production);

	const FProperty* Backend = Class->FindPropertyByName(TEXT("Backend"));
	const FProperty* CustomUrl = Class->FindPropertyByName(TEXT("CustomUrl"));
	ASSERT_NE(Backend, nullptr);
	ASSERT_NE(CustomUrl, nullptr);
	EXPECT_TRUE(Backend->HasAllPropertyFlags(CPF_Edit | CPF_Config));
	EXPECT_EQ(CustomUrl->GetMetaData(TEXT("Category")), TEXT("Backend"));
	EXPECT_EQ(CustomUrl->GetMetaData(TEXT("EditCondition")), TEXT("Backend == EOrvaneAIBackend::Custom"));

	// The reflected property reads the same memory the C++ member does.
	FScopedBackendSetting Setting(EOrvaneAIBackend::Custom, TEXT("http://x"));
	EXPECT_EQ(*CustomUrl->ContainerPtrToValuePtr<FString>(GetDefault<UOrvaneAISettings>()), TEXT("http://x"));
}

TEST_F(FAuthTest, PlainFormTokenMovesIntoTheProtectedStore)
{
	const FString Path = ConfigDir() / OrvaneAIAuthInternal::CredentialsFileNameForUrl(Backend.BaseUrl());
	const FString TokenPath = FPaths::ChangeExtension(Path, TEXT("token"));
	struct FRow
	{
		const char* Name;
		bool bStoreCanWrite;
	};
	for (const FRow& Row : { FRow{ "store takes the token", true }, FRow{ "store cannot write", false } })
	{
		IFileManager::Get().DeleteDirectory(*ConfigDir(), false, true);
		const FString Plain = TEXT("{\"token\": \"legacy-secret\", \"machine_id\": \"m\", \"user_id\": \"u\", \"email\": 5, \"extra\": [1]}");
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Plain, *Path));
		::chmod(TCHAR_TO_UTF8(*Path), 0644);
		if (!Row.bStoreCanWrite) { IFileManager::Get().MakeDirectory(*TokenPath, true); }

		FOrvaneAIAuthSession Loaded;
		ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded)) << Row.Name;
		EXPECT_EQ(Loaded.Token, TEXT("legacy-secret")) << Row.Name;
		FString Text;
		ASSERT_TRUE(FFileHelper::LoadFileToString(Text, *Path));
		if (!Row.bStoreCanWrite)
		{
			EXPECT_EQ(Text, Plain) << Row.Name << ": without the store the file must keep its token";
			continue;
		}
		EXPECT_FALSE(Text.Contains(TEXT("legacy-secret"))) << Row.Name << ": " << Utf8(Text);
		EXPECT_EQ(FileMode(Path), 0600) << Row.Name;
		TSharedPtr<FJsonObject> Rest;
		ASSERT_TRUE(FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(Text), Rest));
		EXPECT_FALSE(Rest->HasField(TEXT("token")));
		EXPECT_EQ(Rest->GetStringField(TEXT("machine_id")), TEXT("m"));
		EXPECT_EQ(Rest->GetIntegerField(TEXT("email")), 5);
		EXPECT_TRUE(Rest->HasField(TEXT("extra")));
		ASSERT_TRUE(OrvaneAIAuth::LoadSession(Loaded));
		EXPECT_EQ(Loaded.Token, TEXT("legacy-secret")) << Row.Name << ": read back from the store";
		EXPECT_EQ(Loaded.UserId, TEXT("u"));
	}
}

TEST_F(FAuthTest, PlainHttpBackendsOtherThanLoopbackGetNoToken)
{
	struct FRow
	{
		const char* Name;
		/** Set as ORVANE_BACKEND_URL; null: the custom URL setting below. */
		const TCHAR* Environment;
		const TCHAR* CustomUrl;
		bool bAllowed;
		const TCHAR* Setting;
	};
	const FRow Rows[] = {
		{ "environment, http to another host", TEXT("http://backend.example.test"), nullptr, false, TEXT("ORVANE_BACKEND_URL") },
		{ "project setting, http to another host", nullptr, TEXT("http://shared.example.test:8080"), false, TEXT("The Custom URL setting (Project Settings > Plugins > OrvaneAI)") },
		{ "environment, https", TEXT("https://backend.example.test"), nullptr, true, nullptr },
		{ "environment, http to localhost", TEXT("http://localhost:9"), nullptr, true, nullptr },
		{ "project setting, https", nullptr, TEXT("https://shared.example.test"), true, nullptr },
		{ "environment, loopback and a backslash as user info", TEXT("http://127.0.0.1\\@backend.example.test"), nullptr, false, TEXT("ORVANE_BACKEND_URL") },
		{ "project setting, user and password", nullptr, TEXT("https://user:secret@shared.example.test"), false, TEXT("The Custom URL setting (Project Settings > Plugins > OrvaneAI)") },
		{ "environment, upper-case loopback", TEXT("HTTP://LOCALHOST:9"), nullptr, true, nullptr },
	};
	for (const FRow& Row : Rows)
	{
		UE::StandIn::FHttpFakeTransport::Reset();
		const FString Url = Row.Environment ? Row.Environment : Row.CustomUrl;
		UE::StandIn::FHttpFakeTransport::AddReply(TEXT(""), Url, UE::StandIn::FFakeHttpReply::Text(200, TEXT("{\"user\":{\"id\":\"u\"}}")));
		if (Row.Environment) { Env.Set(TEXT("ORVANE_BACKEND_URL"), Row.Environment); }
		else { Env.Unset(TEXT("ORVANE_BACKEND_URL")); }
		FScopedBackendSetting Setting(Row.CustomUrl ? EOrvaneAIBackend::Custom : EOrvaneAIBackend::Production, Row.CustomUrl ? Row.CustomUrl : TEXT(""));
		ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession()));

		UE::StandIn::FLogCapture Log;
		const auto Result = Validate();
		const TArray<UE::StandIn::FRecordedHttpRequest> Sent = UE::StandIn::FHttpFakeTransport::GetRecordedRequests();
		EXPECT_EQ(Sent.Num(), Row.bAllowed ? 1 : 0) << Row.Name;
		EXPECT_EQ(Result.Key, Row.bAllowed ? EValidateResult::Valid : EValidateResult::TransientFailure) << Row.Name;
		if (!Row.bAllowed)
		{
			EXPECT_TRUE(Log.Contains(TEXT("LogOrvaneAIAuth"), ELogVerbosity::Warning,
				FString(Row.Setting) + TEXT(" is not used: an endpoint URL must use https (plain http only for localhost, 127.0.0.1 or [::1]) and carry no user name or password.")))
				<< Row.Name;
		}
		OrvaneAIAuth::Logout();
	}
	UE::StandIn::FHttpFakeTransport::Reset();
}

TEST_F(FAuthTest, AFreshSessionBelongsToTheBackendThatConfirmedIt)
{
	UE::StandIn::FScopedFrozenClock Clock;
	FFakeBackend Other;
	Backend.Reply("/auth/plugin/me", 200, R"({"user":{"id":"u1"}})");
	Other.Reply("/auth/plugin/me", 200, R"({"user":{"id":"u2"}})");
	struct FRow
	{
		const char* Name;
		const FFakeBackend* Current;
		size_t RequestsToFirst;
		size_t RequestsToOther;
	};
	const FRow Rows[] = {
		{ "same backend inside the window", &Backend, 0, 0 },
		{ "switched backend inside the window", &Other, 0, 1 },
		{ "switched back", &Backend, 1, 1 },
	};
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession(TEXT("first-token"))));
	Env.Set(TEXT("ORVANE_BACKEND_URL"), Other.BaseUrl());
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession(TEXT("other-token"))));
	Env.Set(TEXT("ORVANE_BACKEND_URL"), Backend.BaseUrl());
	ASSERT_TRUE(OrvaneAIAuth::SaveSession(FullSession(TEXT("first-token"))));
	for (const FRow& Row : Rows)
	{
		UE::StandIn::AdvanceClock(5.0);
		Env.Set(TEXT("ORVANE_BACKEND_URL"), Row.Current->BaseUrl());
		EXPECT_EQ(Validate(60.0).Key, EValidateResult::Valid) << Row.Name;
		EXPECT_EQ(Backend.ReceivedOn("/auth/plugin/me").size(), Row.RequestsToFirst) << Row.Name;
		EXPECT_EQ(Other.ReceivedOn("/auth/plugin/me").size(), Row.RequestsToOther) << Row.Name;
	}
}
