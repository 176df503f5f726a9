// The Anthropic adapter in the real host, at the address its settings fix (https://api.anthropic.com): the test runs
// itself again in a private network and mount namespace, where the hosts file points that name at 127.0.0.1 and the
// system's certificate bundle holds a test authority only, and a fake Messages API with a certificate of that
// authority answers on port 443. Nothing leaves the machine. Making the namespaces needs root (CI runs as root);
// where they cannot be made the test says why and skips.
#include "EndToEndSupport.h"
#include "TestSupport.h"

#include <httplib.h>

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace EndToEnd;
namespace fs = std::filesystem;

namespace
{
	/** Set inside the namespace: the folder with the hosts file and the certificates. */
	const char* const InsideVariable = "ORVANE_E2E_ANTHROPIC_NAMESPACE";
	constexpr int CannotMakeNamespace = 77;
	const char* const ApiKey = "sk-ant-e2e-namespace-key";

	bool RunQuiet(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

	/** A test certificate authority and a server certificate for api.anthropic.com signed by it. */
	bool MakeCertificates(const std::string& Dir)
	{
		UE::StandIn::Test::WriteFileBytes(Dir + "/server.ext", "subjectAltName=DNS:api.anthropic.com\n");
		return RunQuiet("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj '/CN=Orvane Test Authority' -keyout '" + Dir + "/ca.key' -out '" + Dir + "/ca.pem'")
			&& RunQuiet("openssl req -newkey rsa:2048 -nodes -subj '/CN=api.anthropic.com' -keyout '" + Dir + "/server.key' -out '" + Dir + "/server.csr'")
			&& RunQuiet("openssl x509 -req -days 2 -in '" + Dir + "/server.csr' -CA '" + Dir + "/ca.pem' -CAkey '" + Dir + "/ca.key' -CAcreateserial -extfile '" + Dir + "/server.ext' -out '" + Dir + "/server.pem'");
	}

	/** In the forked child: the namespaces, loopback up, the two files bound over the system's, then this test again. */
	[[noreturn]] void EnterNamespaceAndRunAgain(const std::string& Dir, int ReasonFd)
	{
		auto Fail = [ReasonFd](const char* Step)
		{
			const std::string Reason = std::string(Step) + ": " + std::strerror(errno);
			(void)!::write(ReasonFd, Reason.data(), Reason.size());
			::_exit(CannotMakeNamespace);
		};
		if (::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) { Fail("unshare(CLONE_NEWNET | CLONE_NEWNS)"); }
		if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) { Fail("making the mounts private"); }
		const int Socket = ::socket(AF_INET, SOCK_DGRAM, 0);
		ifreq Loopback{};
		std::strncpy(Loopback.ifr_name, "lo", IFNAMSIZ - 1);
		if (Socket < 0 || ::ioctl(Socket, SIOCGIFFLAGS, &Loopback) != 0) { Fail("reading the loopback interface"); }
		Loopback.ifr_flags |= IFF_UP;
		if (::ioctl(Socket, SIOCSIFFLAGS, &Loopback) != 0) { Fail("bringing the loopback interface up"); }
		::close(Socket);
		if (::mount((Dir + "/hosts").c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) { Fail("binding the hosts file"); }
		if (::mount((Dir + "/ca.pem").c_str(), "/etc/ssl/certs/ca-certificates.crt", nullptr, MS_BIND, nullptr) != 0) { Fail("binding the certificate bundle"); }
		::close(ReasonFd);
		for (const char* Proxy : { "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" }) { ::unsetenv(Proxy); }
		::setenv(InsideVariable, Dir.c_str(), 1);
		const std::string Filter = "--gtest_filter=" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name()) + "."
			+ ::testing::UnitTest::GetInstance()->current_test_info()->name();
		char* const Arguments[] = { const_cast<char*>("EndToEndTests"), const_cast<char*>(Filter.c_str()), nullptr };
		::execv("/proc/self/exe", Arguments);
		::_exit(126);
	}

	/** A Messages API over TLS on 127.0.0.1:443: a tool call, then a text answer; keeps every request. */
	class FFakeAnthropicApi
	{
	public:
		explicit FFakeAnthropicApi(const std::string& Dir) : Server((Dir + "/server.pem").c_str(), (Dir + "/server.key").c_str())
		{
			Server.Post("/v1/messages", [this](const httplib::Request& Request, httplib::Response& Response)
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				Requests.push_back({ Request.get_header_value("x-api-key"), Request.get_header_value("anthropic-version"), Request.get_header_value("Content-Type"), Request.body });
				Response.set_content(Requests.size() == 1 ? ToolAnswer() : TextAnswer(), "text/event-stream");
			});
			bBound = Server.bind_to_port("127.0.0.1", 443);
			Thread = std::thread([this] { if (bBound) { Server.listen_after_bind(); } });
		}
		~FFakeAnthropicApi()
		{
			Server.stop();
			Thread.join();
		}
		bool IsBound() const { return bBound; }
		struct FReceived
		{
			std::string Key;
			std::string Version;
			std::string ContentType;
			std::string Body;
		};
		std::vector<FReceived> Received() const { std::lock_guard<std::mutex> Lock(Mutex); return Requests; }

	private:
		static std::string Event(const std::string& Name, const std::string& Data) { return "event: " + Name + "\ndata: " + Data + "\n\n"; }
		static std::string Start() { return Event("message_start", R"({"type":"message_start","message":{"id":"msg_1","type":"message","role":"assistant","content":[],"usage":{"input_tokens":120,"output_tokens":1}}})"); }
		static std::string End(const char* Stop)
		{
			return Event("message_delta", std::string(R"({"type":"message_delta","delta":{"stop_reason":")") + Stop + R"("},"usage":{"output_tokens":9}})") + Event("message_stop", R"({"type":"message_stop"})");
		}
		static std::string ToolAnswer()
		{
			return Start() + Event("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"tool_use","id":"toolu_01A","name":"manage_blueprint","input":{}}})")
				+ Event("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{\"blueprint\":\"/Game/Blueprints/BP_Door\",\"operations\":[{\"action\":\"add_variable\",\"name\":\"bOpenedViaAnthropic\",\"type\":\"bool\"}]}"}})")
				+ Event("content_block_stop", R"({"type":"content_block_stop","index":0})") + End("tool_use");
		}
		static std::string TextAnswer()
		{
			return Start() + Event("content_block_start", R"({"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})")
				+ Event("content_block_delta", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"Added bOpenedViaAnthropic."}})")
				+ Event("content_block_stop", R"({"type":"content_block_stop","index":0})") + End("end_turn");
		}

		httplib::SSLServer Server;
		std::thread Thread;
		bool bBound = false;
		mutable std::mutex Mutex;
		std::vector<FReceived> Requests;
	};

	/** The run inside the namespace: the real host calls https://api.anthropic.com and reaches the fake API. */
	void RunInsideNamespace(const std::string& Dir)
	{
		FFakeAnthropicApi Api(Dir);
		ASSERT_TRUE(Api.IsBound()) << "the fake API could not take 127.0.0.1:443";
		FEditorHostProcess Host;
		Host.SignIn();
		Host.SetEnvironment("ORVANEAI_EVAL_MODEL", "claude-sonnet-4-6");
		Host.SetEnvironment("ANTHROPIC_API_KEY", ApiKey);
		ASSERT_TRUE(Host.Start()) << Host.Output() << Host.Log();

		const FAnswer Run = Host.Call("agent/run", R"({"input":"Add bOpenedViaAnthropic to the door"})");
		ASSERT_EQ(Run.Status, 200) << Run.Body;
		EXPECT_NE(Run.Body.find("Added bOpenedViaAnthropic."), std::string::npos) << Run.Body;
		EXPECT_NE(Run.Body.find("\"status\":\"completed\""), std::string::npos) << Run.Body;
		const std::vector<FFakeAnthropicApi::FReceived> Requests = Api.Received();
		ASSERT_EQ(Requests.size(), 2u) << Host.Log();
		for (const FFakeAnthropicApi::FReceived& Request : Requests)
		{
			EXPECT_EQ(Request.Key, ApiKey);
			EXPECT_EQ(Request.Version, "2023-06-01");
			EXPECT_EQ(Request.ContentType, "application/json");
		}
		rapidjson::Document First, Second;
		First.Parse(Requests[0].Body.c_str());
		Second.Parse(Requests[1].Body.c_str());
		ASSERT_TRUE(First.IsObject() && Second.IsObject());
		EXPECT_STREQ(First["model"].GetString(), "claude-sonnet-4-6");
		EXPECT_TRUE(First["stream"].GetBool());
		ASSERT_TRUE(First["system"].IsArray() && First["system"].Size() == 1);
		EXPECT_TRUE(First["system"][0].HasMember("cache_control"));
		const rapidjson::Value& Messages = Second["messages"];
		ASSERT_EQ(Messages.Size(), 3u) << Requests[1].Body.substr(0, 400);
		const rapidjson::Value& Result = Messages[2]["content"][0];
		EXPECT_STREQ(Result["type"].GetString(), "tool_result");
		EXPECT_STREQ(Result["tool_use_id"].GetString(), "toolu_01A");
		EXPECT_EQ(Serialize(Result).find("tool_use_error"), std::string::npos) << Serialize(Result);

		const std::string Variable = R"({"blueprint":"/Game/Blueprints/BP_Door","operations":[{"action":"get_class_default","property":"bOpenedViaAnthropic"}]})";
		EXPECT_TRUE(ReadsSurviveRestart(Host, { { "manage_blueprint", Variable } })) << "the variable the model added was saved";
		EXPECT_EQ(Host.Stop(), std::optional<int>(0)) << Host.Output();
	}
}

TEST(FAnthropicAdapterEndToEnd, TheRealHostCallsTheAnthropicAddressAndRunsTheModelsToolCall)
{
	if (const char* Inside = std::getenv(InsideVariable))
	{
		RunInsideNamespace(Inside);
		return;
	}
	const UE::StandIn::Test::FTempDir Dir;
	const std::string Folder = Dir.PathUtf8();
	if (!MakeCertificates(Folder)) { GTEST_SKIP() << "openssl could not make the test certificates"; }
	UE::StandIn::Test::WriteFileBytes(Folder + "/hosts", "127.0.0.1 localhost\n127.0.0.1 api.anthropic.com\n::1 localhost\n");
	if (!fs::exists("/etc/ssl/certs/ca-certificates.crt")) { GTEST_SKIP() << "the system has no certificate bundle at /etc/ssl/certs/ca-certificates.crt to stand in for"; }

	int Reason[2];
	ASSERT_EQ(::pipe(Reason), 0);
	const std::string Output = Folder + "/output.txt";
	std::fflush(nullptr);
	const pid_t Child = ::fork();
	ASSERT_GE(Child, 0);
	if (Child == 0)
	{
		::close(Reason[0]);
		const int Log = ::open(Output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		::dup2(Log, STDOUT_FILENO);
		::dup2(Log, STDERR_FILENO);
		EnterNamespaceAndRunAgain(Folder, Reason[1]);
	}
	::close(Reason[1]);
	std::string Why;
	char Buffer[512];
	for (ssize_t Got; (Got = ::read(Reason[0], Buffer, sizeof(Buffer))) > 0;) { Why.append(Buffer, (size_t)Got); }
	::close(Reason[0]);
	int Status = 0;
	ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
	if (WIFEXITED(Status) && WEXITSTATUS(Status) == CannotMakeNamespace)
	{
		GTEST_SKIP() << "a private network and mount namespace cannot be made here (" << Why << "); the Anthropic adapter runs end to end only where it can (CI runs as root)";
	}
	EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0) << "the run inside the namespace failed:\n" << UE::StandIn::Test::ReadFileBytes(Output);
}
