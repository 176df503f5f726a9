// The tool server over real loopback sockets: request check, body cap, envelopes, route table, image route.
#include "ModuleTestSupport.h"
#include "ToolServer/OrvaneAIAnswerWriter.h"
#include "ToolServer/OrvaneAIRequestLimits.h"

#include <limits>

using namespace ModuleTest;

namespace
{
	// Each test starts with a listening server. A fatal failure in SetUp makes GoogleTest skip the
	// test body, so no request is sent to a server that did not start.
	class FToolServerTest : public FModuleFixture
	{
	protected:
		void SetUp() override
		{
			FModuleFixture::SetUp();
			Start();
			ASSERT_TRUE(Module->IsServerRunning());
		}
	};

	/** The engine server's own error body for a refused request. */
	std::string EngineError(const char* Code, const char* Message)
	{
		// The bodies are compared as whole strings, so the spaces after the colons count. Code and
		// message are inserted without escaping and must not contain quotes or backslashes.
		return std::string("{\"errorCode\": \"") + Code + "\", \"errorMessage\": \"" + Message + "\"}";
	}

	// The defaults describe a callback that was never called: zero calls and an unknown code,
	// which cannot be mistaken for an Ok answer.
	struct FCaptured
	{
		int32 Calls = 0;
		EHttpServerResponseCodes Code = EHttpServerResponseCodes::Unknown;
		FString ContentType;
		std::string Body;
	};

	/** A completion callback that keeps what a handler answered, for envelope checks without a network. */
	FHttpResultCallback Capture(FCaptured& Out)
	{
		// The callback writes through a reference, so the FCaptured must outlive every use of it.
		// Returning true tells the HTTP server that the response was taken.
		return [&Out](TUniquePtr<FHttpServerResponse>&& Response)
		{
			++Out.Calls;
			Out.Code = Response->Code;
			const TArray<FString>* Types = Response->Headers.Find(TEXT("content-type"));
			// A missing header leaves an empty string, which then fails the comparison with the
			// expected type instead of dereferencing a null pointer.
			Out.ContentType = Types && Types->Num() > 0 ? (*Types)[0] : FString();
			// The body is a byte array without a terminator, so it is copied by its length.
			Out.Body.assign(reinterpret_cast<const char*>(Response->Body.GetData()), (size_t)Response->Body.Num());
		};
	}
}

TEST_F(FToolServerTest, RequestCheckTable)
{
	const std::string Token = TestToken;
	std::string UpperToken = Token;
	// The cast to unsigned char is required because std::toupper has undefined behaviour for
	// negative values. The upper-case row only tells something if the token contains a lower-case
	// letter.
	for (char& Character : UpperToken) { Character = (char)std::toupper((unsigned char)Character); }
	const std::string Forbidden = EngineError("origin_forbidden", "Browser-originated requests are not allowed");
	const std::string Unauthorized = EngineError("unauthorized", "Missing or invalid X-Orvane-Token header");

	struct FCase { const char* Name; httplib::Headers Headers; int Status; std::string Body; };
	// The rows fix the order of the checks: an origin without a token gets 403, not 401, so the
	// origin is judged first. Header names match in any case, while the token has to match exactly
	// in case and length. An empty expected body means that only the status is compared.
	const FCase Cases[] = {
		{ "browser origin with the right token", { { "X-Orvane-Token", Token }, { "Origin", "http://localhost:3000" } }, 403, Forbidden },
		{ "origin header in lower case", { { "X-Orvane-Token", Token }, { "origin", "null" } }, 403, Forbidden },
		{ "origin without a token", { { "Origin", "https://example.com" } }, 403, Forbidden },
		{ "empty origin does not count", { { "X-Orvane-Token", Token }, { "Origin", "" } }, 200, "" },
		{ "no token header", {}, 401, Unauthorized },
		{ "empty token", { { "X-Orvane-Token", "" } }, 401, Unauthorized },
		{ "wrong token", { { "X-Orvane-Token", "0000000000000000000000000000000000000000000000000000000000000000" } }, 401, Unauthorized },
		{ "right token in upper case", { { "X-Orvane-Token", UpperToken } }, 401, Unauthorized },
		{ "one character short", { { "X-Orvane-Token", Token.substr(0, Token.size() - 1) } }, 401, Unauthorized },
		{ "one character long", { { "X-Orvane-Token", Token + "0" } }, 401, Unauthorized },
		{ "token header name in another case", { { "x-orvane-token", Token } }, 200, "" },
		{ "right token", { { "X-Orvane-Token", Token } }, 200, "" },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		// The image route must apply the same check as the tools. The file a.png does not exist,
		// yet an accepted request still gets 200, because that route answers a missing image with
		// a plain text body.
		for (const char* Target : { "/api/v1/status", "/api/v1/image?f=a.png" })
		{
			const FAnswer Answer = Get(Target, Case.Headers);
			EXPECT_EQ(Answer.Status, Case.Status) << Target;
			if (!Case.Body.empty()) { EXPECT_EQ(Answer.Body, Case.Body) << Target; }
		}
	}
	EXPECT_EQ(Get("/api/v1/status", WithToken()).Body.find("\"status\": \"running\"") != std::string::npos, true);
}

TEST_F(FToolServerTest, BodyCapOfOneMebibyte)
{
	// Exactly the cap, filled with bytes that are not JSON. The parse error that comes back proves
	// that the body got past the size check, and one more byte below turns the answer into 413.
	const std::string AtCap(FOrvaneAIModule::MaxRequestBodyBytes, 'x');
	const FAnswer Passes = Post("/api/v1/describe_graph", AtCap);
	EXPECT_EQ(Passes.Status, 200);
	EXPECT_EQ(ErrorCodeOf(Passes.Body), TEXT("INVALID_JSON")) << "the handler ran";

	const FAnswer TooLarge = Post("/api/v1/describe_graph", AtCap + "x");
	EXPECT_EQ(TooLarge.Status, 413);
	EXPECT_EQ(TooLarge.Body, EngineError("body_too_large", "Request body exceeds 1 MiB cap"));

	// The empty header list replaces the default headers, which carry the token. The body is over
	// the cap as well, so the 401 shows which check comes first.
	const FAnswer NoToken = Post("/api/v1/describe_graph", AtCap + "x", {});
	EXPECT_EQ(NoToken.Status, 401) << "the token is checked before the size";
}

TEST_F(FToolServerTest, OverlongNamesAndOversizedBatchesAreRefusedBeforeAnyTool)
{
	const std::string TooLong(1024, 'N');
	std::string ManyOperations = "[";
	// The loop runs up to and including the limit, which gives one operation more than is allowed.
	// The comma is put before each entry but the first, so the array stays valid JSON.
	for (int Index = 0; Index <= OrvaneAIRequestLimits::MaxBatchOperations; ++Index) { ManyOperations += std::string(Index ? "," : "") + "{\"action\":\"add_variable\",\"name\":\"V\",\"type\":\"int\"}"; }
	ManyOperations += "]";
	const std::string Third(667, 'N');
	// Each quote is written as a backslash and a quote, which decode to one character: 3 x 667
	// letters and 3 quotes make 2,004 characters. No unbroken run is longer than 667, so a limit
	// applied to raw runs would miss it.
	const std::string EscapedQuotes = Third + "\\\"" + Third + "\\\"" + Third + "\\\"";
	std::string ManyEntries;
	// Writes E0 to E200, which are the 201 entries that the expected message counts.
	for (int Index = 0; Index <= OrvaneAIRequestLimits::MaxListEntries; ++Index) { ManyEntries += std::string(Index ? "," : "") + "\"E" + std::to_string(Index) + "\""; }

	struct FCase { const char* Route; std::string Body; const char* Field; };
	const FCase Cases[] = {
		{ "/api/v1/create_asset", "{\"asset_type\":\"Blueprint\",\"name\":\"" + TooLong + "\",\"path\":\"/Game/X\"}", "'name'" },
		{ "/api/v1/manage_asset", "{\"action\":\"delete\",\"asset_path\":\"/Game/" + TooLong + "\"}", "'asset_path'" },
		{ "/api/v1/manage_blueprint", "{\"blueprint\":\"/Game/BP\",\"operations\":[{\"action\":\"rename_variable\",\"name\":\"A\",\"new_name\":\"" + TooLong + "\"}]}", "'operations[0].new_name'" },
		{ "/api/v1/edit_graph", "{\"blueprint\":\"/Game/BP\",\"operations\":" + ManyOperations + "}", "one call takes at most" },
		{ "/api/v1/create_asset", "{\"asset_type\":\"UserDefinedEnum\",\"name\":\"E_Many\",\"path\":\"/Game/X\",\"entries\":[" + ManyEntries + "]}", "'entries' holds 201 entries" },
		{ "/api/v1/manage_blueprint", "{\"blueprint\":\"/Game/BP\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"V\",\"type\":\"int\",\"default_value\":\"1\\u00002\"}]}", "'operations[0].default_value' holds a NUL" },
		// Escaped quotes split the raw bytes into short runs; the name they decode to is 2,004 characters long.
		{ "/api/v1/manage_blueprint", "{\"blueprint\":\"/Game/BP\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"" + EscapedQuotes + "\",\"type\":\"int\"}]}",
			"'operations[0].name' is too long: 2004 characters" },
	};
	for (const FCase& Case : Cases)
	{
		const FAnswer Answer = Post(Case.Route, Case.Body);
		// These refusals are tool errors inside an envelope, so the HTTP status stays 200, unlike
		// the 413 for an oversized body.
		EXPECT_EQ(Answer.Status, 200) << Case.Route;
		EXPECT_EQ(ErrorCodeOf(Answer.Body), TEXT("VALIDATION_ERROR")) << Case.Route << ": " << Answer.Body.substr(0, 300);
		// The message has to name the offending field, including its place in the batch such as
		// operations[0], so that a caller can find the entry to correct.
		EXPECT_NE(Answer.Body.find(Case.Field), std::string::npos) << Case.Route << ": " << Answer.Body.substr(0, 300);
	}
}

TEST_F(FToolServerTest, EveryRouteIsBoundWithItsVerb)
{
	// An empty object leaves out a field that each of these tools requires. The MISSING_FIELD
	// answer therefore shows that the route reached a handler and not just that the path exists.
	for (const char* Tool : { "export_t3d", "inject_t3d", "compile", "describe_graph", "describe_material", "material_overview", "compile_material",
		"create_material_expression", "edit_material", "create_material_instance", "set_material_instance_parameter", "manage_material",
		"describe_widget", "widget_overview", "edit_widget", "manage_blueprint", "manage_components" })
	{
		const FAnswer Answer = Post(std::string("/api/v1/") + Tool, "{}");
		EXPECT_EQ(Answer.Status, 200) << Tool;
		EXPECT_EQ(Answer.ContentType, "application/json") << Tool;
		EXPECT_EQ(ErrorCodeOf(Answer.Body), TEXT("MISSING_FIELD")) << Tool;
	}
	// Tools whose empty request is not an error of its own (a search without filters, the log tail) or that read
	// another field first: bound with their verb, answered by their family with its envelope.
	for (const char* Tool : { "edit_graph", "layout_graph", "manage_state_machine", "search_assets", "get_references", "create_asset",
		"manage_asset", "manage_animation", "search_nodes", "insert_node", "read_source", "read_logs" })
	{
		const FAnswer Answer = Post(std::string("/api/v1/") + Tool, "{}");
		EXPECT_EQ(Answer.Status, 200) << Tool;
		EXPECT_EQ(Answer.ContentType, "application/json") << Tool;
		EXPECT_TRUE(ParseObject(Answer.Body).IsValid()) << Tool;
		// A valid envelope alone is not enough, since a placeholder would send one too. Any other
		// code, or none, is accepted here.
		EXPECT_NE(ErrorCodeOf(Answer.Body), TEXT("NOT_IMPLEMENTED")) << Tool;
	}
	// These routes answer an empty request with codes of their own, and two of them are in lower
	// case, so they are checked one by one.
	EXPECT_EQ(ErrorCodeOf(Post("/api/v1/inspect_class", "{}").Body), TEXT("CLASS_NOT_FOUND"));
	EXPECT_EQ(ErrorCodeOf(Post("/api/v1/agent/run", "{}").Body), TEXT("missing_input"));
	EXPECT_EQ(ErrorCodeOf(Post("/api/v1/agent/answer", "{}").Body), TEXT("MISSING_FIELD"));
	EXPECT_EQ(ErrorCodeOf(Get("/api/v1/agent/session").Body), TEXT("missing_id"));
	EXPECT_EQ(Post("/api/v1/status", "{}").Status, 404) << "the router answers a wrong verb itself";
	EXPECT_EQ(Get("/api/v1/export_t3d").Status, 404);
	EXPECT_EQ(Get("/api/v1/nothing_here").Status, 404);
}

TEST_F(FToolServerTest, StatusReportsThePortInUse)
{
	const TSharedPtr<FJsonObject> Status = ParseObject(Get("/api/v1/status").Body);
	ASSERT_TRUE(Status.IsValid());
	EXPECT_EQ(Status->GetObjectField(TEXT("data"))->GetIntegerField(TEXT("port")), Port);
	EXPECT_EQ(Module->GetPort(), Port);
}

TEST_F(FToolServerTest, ImageRouteNameTable)
{
	const FString Clipboard = FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("clipboard"));
	for (const TCHAR* Name : { TEXT("shot.png"), TEXT("UPPER.PNG"), TEXT("photo.jpg"), TEXT("photo.jpeg"), TEXT("notes.txt"), TEXT(".hidden.png"), TEXT("with space.png") })
	{
		// Each file contains its own name, so an answer with the wrong file's bytes is noticed.
		WriteFileBytes(Utf8(FPaths::Combine(Clipboard, Name)), "bytes of " + Utf8(Name));
	}
	// This file lies one level above the clipboard folder and really exists. The rows that climb
	// out with ".." therefore get "Not found" because the name is refused, not because there is
	// nothing to read.
	WriteFileBytes(Utf8(FPaths::Combine(ProjectDir, TEXT("Saved"), TEXT("OrvaneAI"), TEXT("secret.png"))), "secret");
	// Replaces the text that the loop above gave this file.
	WriteFileBytes(Utf8(FPaths::Combine(Clipboard, TEXT("notes.txt"))), "notes");

	struct FCase { const char* Query; const char* ContentType; std::string Body; };
	const std::string NotFound = "Not found";
	// Names are judged after decoding: %2F becomes a slash, %5C a backslash and %3A a colon, and
	// all three are refused. A plus sign and %20 both become a space. In the %00 row, a name cut
	// off at the NUL would point at the existing notes.txt.
	const FCase Cases[] = {
		{ "f=shot.png", "image/png", "bytes of shot.png" },
		{ "F=shot.png", "image/png", "bytes of shot.png" },
		{ "f=UPPER.PNG", "image/png", "bytes of UPPER.PNG" },
		{ "f=photo.jpg", "image/jpeg", "bytes of photo.jpg" },
		{ "f=photo.jpeg", "image/jpeg", "bytes of photo.jpeg" },
		{ "f=with%20space.png", "image/png", "bytes of with space.png" },
		{ "f=with+space.png", "image/png", "bytes of with space.png" },
		{ "", "text/plain", NotFound },
		{ "f=", "text/plain", NotFound },
		{ "f=missing.png", "text/plain", NotFound },
		{ "f=notes.txt", "text/plain", NotFound },
		{ "f=shot.png.txt", "text/plain", NotFound },
		{ "f=.hidden.png", "text/plain", NotFound },
		{ "f=../secret.png", "text/plain", NotFound },
		{ "f=..%2Fsecret.png", "text/plain", NotFound },
		{ "f=%2E%2E%2Fsecret.png", "text/plain", NotFound },
		{ "f=..%5Csecret.png", "text/plain", NotFound },
		{ "f=%2Fetc%2Fhostname.png", "text/plain", NotFound },
		{ "f=sub%2Fshot.png", "text/plain", NotFound },
		{ "f=C%3Ashot.png", "text/plain", NotFound },
		{ "f=notes.txt%00.png", "text/plain", NotFound },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Query);
		const FAnswer Answer = Get(std::string("/api/v1/image?") + Case.Query);
		// A refused or missing image also gets 200, so only the content type and body tell the
		// outcomes apart.
		EXPECT_EQ(Answer.Status, 200);
		EXPECT_EQ(Answer.ContentType, Case.ContentType);
		EXPECT_EQ(Answer.Body, Case.Body);
	}
}

TEST(FEnvelopeTest, SuccessEnvelope)
{
	FCaptured NoData;
	// Null data leaves the "data" key out altogether instead of writing it as null.
	FOrvaneAIModule::SendSuccess(Capture(NoData), nullptr);
	EXPECT_EQ(NoData.Calls, 1);
	EXPECT_EQ(NoData.Code, EHttpServerResponseCodes::Ok);
	EXPECT_EQ(NoData.ContentType, TEXT("application/json"));
	EXPECT_EQ(NoData.Body, "{\n\t\"success\": true\n}");

	FCaptured WithData;
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	Data->SetStringField(TEXT("name"), TEXT("Grün"));
	FOrvaneAIModule::SendSuccess(Capture(WithData), Data);
	// The ü is sent as the two bytes C3 BC. The hex escape ends before the n because n is not a
	// hex digit.
	EXPECT_EQ(WithData.Body, "{\n\t\"success\": true,\n\t\"data\":\n\t{\n\t\t\"name\": \"Gr\xC3\xBCn\"\n\t}\n}") << "sent as UTF-8";
}

TEST(FEnvelopeTest, ANumberThatIsNotFiniteIsAnsweredAsNull)
{
	// Whatever the engine's writer makes of it, the answer's own layout writes null.
	FString Direct;
	// The writer appends to the string it is given, so three calls without separators build one
	// text: null, null and 0.5.
	FOrvaneAIAnswerPrintPolicy::WriteDouble(Direct, std::numeric_limits<double>::infinity());
	FOrvaneAIAnswerPrintPolicy::WriteFloat(Direct, -std::numeric_limits<float>::infinity());
	FOrvaneAIAnswerPrintPolicy::WriteDouble(Direct, 0.5);
	EXPECT_EQ(Direct, TEXT("nullnull0.5"));

	FCaptured Written;
	const TSharedRef<FJsonObject> Data = MakeShared<FJsonObject>();
	// JSON has no notation for NaN or infinity. The field stays in the answer with the value null,
	// so the envelope remains parseable.
	Data->SetNumberField(TEXT("crossfade"), std::numeric_limits<double>::quiet_NaN());
	FOrvaneAIModule::SendSuccess(Capture(Written), Data);
	EXPECT_EQ(Written.Body, "{\n\t\"success\": true,\n\t\"data\":\n\t{\n\t\t\"crossfade\": null\n\t}\n}");
	FCaptured Streamed;
	// The same rule has to hold on the second path, where a function writes the fields straight to
	// the writer instead of filling an object first.
	FOrvaneAIModule::SendSuccessWritten(Capture(Streamed), [](FOrvaneAIAnswerWriter& Writer) { Writer.WriteValue(TEXT("time"), std::numeric_limits<float>::infinity()); });
	EXPECT_NE(Streamed.Body.find("\"time\": null"), std::string::npos) << Streamed.Body;
}

TEST(FEnvelopeTest, ErrorEnvelopeAndDefaultSuggestions)
{
	struct FCase { const TCHAR* Code; TArray<FString> Given; std::vector<std::string> Expected; };
	// The lookup of default suggestions ignores case, while the code goes back in the caller's
	// spelling, as with Missing_Field. Suggestions passed in replace the defaults, and an unknown
	// code gets an empty list. The expected texts are compared with raw JSON, so their quotes
	// appear escaped.
	const FCase Cases[] = {
		{ TEXT("BLUEPRINT_NOT_FOUND"), {}, { "Check the asset path is correct (e.g. /Game/Blueprints/BP_MyActor)", "Use search_assets with class_filter=\\\"Blueprint\\\" to find the correct path by name" } },
		{ TEXT("graph_not_found"), {}, { "Common graph names: EventGraph, or function/macro names", "Read the blueprint with describe mode to see available graphs" } },
		{ TEXT("Missing_Field"), {}, { "Check the required fields in the tool schema" } },
		{ TEXT("IMPORT_FAILED"), {}, { "Verify Begin Object / End Object blocks are well-formed", "Use LINK_* for PinId and GUID_* for NodeGuid placeholders" } },
		{ TEXT("VALIDATION_ERROR"), {}, { "Review the tool's input_schema for required fields" } },
		{ TEXT("MISSING_FIELD"), { TEXT("Only this one") }, { "Only this one" } },
		{ TEXT("SOMETHING_ELSE"), {}, {} },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Utf8(Case.Code));
		FCaptured Answer;
		FOrvaneAIModule::SendError(Capture(Answer), Case.Code, TEXT("It went wrong"), Case.Given);
		EXPECT_EQ(Answer.Code, EHttpServerResponseCodes::Ok);
		EXPECT_EQ(Answer.ContentType, TEXT("application/json"));
		// Rebuilds the pretty-printed array. An empty list stays on one line as [], otherwise each
		// entry takes its own line with three tabs, and the last one is followed by the closing
		// bracket on a line with two.
		std::string Suggestions = Case.Expected.empty() ? "[]" : "[";
		for (size_t Index = 0; Index < Case.Expected.size(); ++Index)
		{
			Suggestions += "\n\t\t\t\"" + Case.Expected[Index] + "\"" + (Index + 1 < Case.Expected.size() ? "," : "\n\t\t]");
		}
		EXPECT_EQ(Answer.Body, "{\n\t\"success\": false,\n\t\"error\":\n\t{\n\t\t\"error_code\": \"" + Utf8(Case.Code)
			+ "\",\n\t\t\"message\": \"It went wrong\",\n\t\t\"suggestions\": " + Suggestions + "\n\t}\n}");
	}
}

TEST(FEnvelopeTest, RequestBodyParsing)
{
	struct FCase { const char* Bytes; size_t Length; bool bObject; };
	// The lengths are given explicitly because the UTF-16 row contains zero bytes: 2 for the byte
	// order mark and 2 for each brace make 6. The UTF-8 mark adds 3 bytes to the 8 of the object,
	// hence 11. Valid JSON whose top level is an array or a number is still rejected.
	const FCase Cases[] = {
		{ "", 0, false },
		{ "{\"a\": 1}", 8, true },
		{ "\xEF\xBB\xBF{\"a\": 1}", 11, true },
		{ "\xFF\xFE{\0}\0", 6, true },
		{ "[ {\"a\": 1} ]", 12, false },
		{ "42", 2, false },
		{ "{\"a\": ", 6, false },
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Bytes, Case.Length));
		FHttpServerRequest Request;
		Request.Body.Append(reinterpret_cast<const uint8*>(Case.Bytes), (int32)Case.Length);
		EXPECT_EQ(FOrvaneAIModule::ParseRequestBody(Request).IsValid(), Case.bObject);
	}
}

// Over the real loopback server: a write whose auto-save fails keeps its success and names the package it could not save.
TEST_F(FToolServerTest, AFailedAutoSaveIsAWarningOfTheRouteAnswer)
{
	ASSERT_EQ(ErrorCodeOf(Post("/api/v1/create_asset", R"({"asset_type": "Blueprint", "name": "BP_Route", "path": "/Game/Tests"})").Body), TEXT(""));
	const FString PackageFile = FPaths::Combine(ProjectDir, TEXT("Content"), TEXT("Tests"), TEXT("BP_Route.uasset"));
	// Creates a directory under the very name of the package file, so the auto-save has no way to
	// write a file there.
	std::filesystem::create_directories(Utf8(PackageFile));
	const FAnswer Blocked = Post("/api/v1/manage_blueprint", R"({"blueprint": "/Game/Tests/BP_Route", "operations": [{"action": "add_variable", "name": "Speed", "type": "int"}]})");
	// The edit itself went through in memory, so the failed save is reported beside the success
	// and does not turn it into an error.
	EXPECT_NE(Blocked.Body.find("\"success\": true"), std::string::npos) << Blocked.Body;
	EXPECT_NE(Blocked.Body.find("\"code\": \"AUTO_SAVE_FAILED\""), std::string::npos) << Blocked.Body;
	EXPECT_NE(Blocked.Body.find("\"package\": \"/Game/Tests/BP_Route\""), std::string::npos) << Blocked.Body;

	// The directory has to go before the next write, which then finds the path free. The second
	// call adds a variable with another name, since Speed is already there.
	std::filesystem::remove(Utf8(PackageFile));
	const FAnswer Saved = Post("/api/v1/manage_blueprint", R"({"blueprint": "/Game/Tests/BP_Route", "operations": [{"action": "add_variable", "name": "Jump", "type": "int"}]})");
	EXPECT_EQ(Saved.Body.find("AUTO_SAVE_FAILED"), std::string::npos) << Saved.Body;
	// A directory does not count as a file here, so this passes only if the second save really
	// wrote the package.
	EXPECT_TRUE(FPaths::FileExists(PackageFile));
}
