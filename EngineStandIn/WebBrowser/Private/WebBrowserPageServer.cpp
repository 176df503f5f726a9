// Real-browser mode: every browser widget's page is served on 127.0.0.1 for a real browser, with a script that
// provides window.ue.<name> as the engine's page-side bridge does. Calls of bound functions come in as JSON and
// run on the game thread; ExecuteJavascript statements reach the page through a server-sent event stream that
// announces them and a script request that fetches them in order. Every request must carry the per-launch secret
// in its path, name this server as its Host and, when it has an Origin, come from this server's own origin.
#include "WebBrowserPageServer.h"
#include "SWebBrowser.h"
#include "StandIn/WebBrowserSeams.h"
#include "Async/Async.h"
#include "Misc/FileHelper.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogWebBrowserPages, Log, All);

namespace
{
	std::string ToUtf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	FString FromUtf8(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	/** What the server threads know of one browser's page. Guarded by FPageServer::Mutex. */
	struct FPageState
	{
		FString Url;
		FString Contents;
		/** Statements not yet fetched by the page's view, with their sequence numbers. */
		std::vector<std::pair<int64, std::string>> Scripts;
		int64 LastSequence = 0;
	};

	constexpr size_t MaxQueuedScripts = 100000;

	constexpr const char* BridgeScript = R"JS((() => {
  'use strict';
  const base = location.pathname.replace(/[^/]*$/, '');
  const start = Number(new URL(document.currentScript.src).searchParams.get('start')) || 0;
  const post = (what, body) => fetch(base + what, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const reject = (text) => { throw new Error(text); };
  const boundObject = (object) => new Proxy({}, {
    get(_, name) {
      if (typeof name !== 'string' || name === 'then') return undefined;
      return (...args) => post('call', { object, function: name, args }).then((r) => r.json())
        .then((a) => a.ok ? (a.result === '' ? undefined : JSON.parse(a.result)) : reject(a.error));
    },
  });
  window.ue = new Proxy({}, { get: (_, name) => (typeof name === 'string' && name !== 'then') ? boundObject(name.toLowerCase()) : undefined });

  // Statements from ExecuteJavascript: the event stream announces the newest number, a script element fetches
  // every statement after the last one run, in order.
  let done = start, announced = start, loading = false;
  window.__standInScriptsDone = (n) => { done = n; };
  function fetchScripts() {
    if (loading || announced <= done) return;
    loading = true;
    const s = document.createElement('script');
    s.src = base + 'scripts.js?after=' + done;
    s.onload = () => { s.remove(); loading = false; fetchScripts(); };
    s.onerror = () => { s.remove(); setTimeout(() => { loading = false; fetchScripts(); }, 1000); };
    document.head.appendChild(s);
  }
  new EventSource(base + 'events').onmessage = (e) => { announced = Math.max(announced, Number(e.data)); fetchScripts(); };

  const severities = { debug: 'Debug', log: 'Default', info: 'Info', warn: 'Warning', error: 'Error' };
  for (const level of Object.keys(severities)) {
    const original = console[level].bind(console);
    console[level] = (...args) => { original(...args); post('console', { message: args.map(String).join(' '), source: location.href, line: 0, severity: severities[level] }).catch(() => {}); };
  }
  window.addEventListener('error', (e) => post('console', { message: String(e.message), source: String(e.filename || ''), line: e.lineno || 0, severity: 'Error' }).catch(() => {}));
  window.addEventListener('load', () => post('loaded', {}));
})();
)JS";

	EWebBrowserConsoleLogSeverity SeverityFromName(const FString& Name)
	{
		if (Name == TEXT("Debug")) { return EWebBrowserConsoleLogSeverity::Debug; }
		if (Name == TEXT("Info")) { return EWebBrowserConsoleLogSeverity::Info; }
		if (Name == TEXT("Warning")) { return EWebBrowserConsoleLogSeverity::Warning; }
		if (Name == TEXT("Error")) { return EWebBrowserConsoleLogSeverity::Error; }
		return EWebBrowserConsoleLogSeverity::Default;
	}

	std::string RandomSecret()
	{
		std::random_device Device;
		std::string Secret;
		static const char Hex[] = "0123456789abcdef";
		for (int Index = 0; Index < 32; ++Index)
		{
			const unsigned Byte = Device() & 0xFF;
			Secret += Hex[Byte >> 4];
			Secret += Hex[Byte & 0xF];
		}
		return Secret;
	}

	bool SameSecret(const std::string& A, const std::string& B)
	{
		if (A.size() != B.size()) { return false; }
		unsigned char Difference = 0;
		for (size_t Index = 0; Index < A.size(); ++Index) { Difference |= (unsigned char)(A[Index] ^ B[Index]); }
		return Difference == 0;
	}

	/** The page as a real browser gets it: the bridge script first in the head, and a page policy that also
	 *  admits the bridge script and its requests (both from this server only). */
	std::string PageForRealBrowser(FString Html, int64 StartSequence)
	{
		Html.ReplaceInline(TEXT("script-src "), TEXT("script-src 'self' "), ESearchCase::CaseSensitive);
		Html.ReplaceInline(TEXT("connect-src 'none'"), TEXT("connect-src 'self'"), ESearchCase::CaseSensitive);
		const FString Tag = FString::Printf(TEXT("<script src=\"bridge.js?start=%lld\"></script>"), (long long)StartSequence);
		const int32 Head = Html.Find(TEXT("<head>"), ESearchCase::IgnoreCase);
		if (Head != INDEX_NONE) { Html.InsertAt(Head + 6, Tag); }
		else { Html = Tag + Html; }
		return ToUtf8(Html);
	}

	class FPageServer
	{
	public:
		bool Start()
		{
			Secret = RandomSecret();
			bStopping = false;
			Server = std::make_unique<httplib::Server>();
			Server->set_pre_routing_handler([this](const httplib::Request& Request, httplib::Response& Response) { return Screen(Request, Response); });
			Server->Get(R"(/[0-9a-f]+/(\d+)/)", [this](const httplib::Request& Request, httplib::Response& Response) { ServePage(PageIdOf(Request), Response); });
			Server->Get(R"(/[0-9a-f]+/(\d+)/bridge\.js)", [](const httplib::Request&, httplib::Response& Response) { Response.set_content(BridgeScript, "text/javascript; charset=utf-8"); });
			Server->Get(R"(/[0-9a-f]+/(\d+)/scripts\.js)", [this](const httplib::Request& Request, httplib::Response& Response) { ServeScripts(Request, Response); });
			Server->Get(R"(/[0-9a-f]+/(\d+)/events)", [this](const httplib::Request& Request, httplib::Response& Response) { ServeEvents(PageIdOf(Request), Response); });
			Server->Post(R"(/[0-9a-f]+/(\d+)/call)", [this](const httplib::Request& Request, httplib::Response& Response) { ServeCall(PageIdOf(Request), Request.body, Response); });
			Server->Post(R"(/[0-9a-f]+/(\d+)/loaded)", [this](const httplib::Request& Request, httplib::Response& Response) { ServeLoaded(PageIdOf(Request), Response); });
			Server->Post(R"(/[0-9a-f]+/(\d+)/console)", [this](const httplib::Request& Request, httplib::Response& Response) { ServeConsole(PageIdOf(Request), Request.body, Response); });
			const char* Port = std::getenv("ORVANE_BROWSER_PORT");
			Bound = (Port && *Port) ? (Server->bind_to_port("127.0.0.1", std::atoi(Port)) ? std::atoi(Port) : -1) : Server->bind_to_any_port("127.0.0.1");
			if (Bound <= 0)
			{
				Server.reset();
				return false;
			}
			Listener = std::thread([this] { Server->listen_after_bind(); });
			return true;
		}

		void Stop()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				bStopping = true;
			}
			Changed.notify_all();
			if (Server) { Server->stop(); }
			if (Listener.joinable()) { Listener.join(); }
			Server.reset();
		}

		FString BaseUrl() const { return FString::Printf(TEXT("http://127.0.0.1:%d/%s/"), Bound, *FromUtf8(Secret)); }

		void SetPage(int32 PageId, const FString& Url, const FString& Contents)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			FPageState& Page = Pages[PageId];
			Page.Url = Url;
			Page.Contents = Contents;
			Page.Scripts.clear();
		}

		void RemovePage(int32 PageId)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			Pages.erase(PageId);
		}

		void PushScript(int32 PageId, const FString& Script)
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const auto Found = Pages.find(PageId);
				if (Found == Pages.end()) { return; }
				// Without a real browser on the page nothing fetches statements; keep the newest, not all.
				if (Found->second.Scripts.size() >= MaxQueuedScripts) { Found->second.Scripts.erase(Found->second.Scripts.begin()); }
				Found->second.Scripts.emplace_back(++Found->second.LastSequence, ToUtf8(Script));
			}
			Changed.notify_all();
		}

	private:
		static int32 PageIdOf(const httplib::Request& Request) { return std::atoi(Request.matches[1].str().c_str()); }

		bool IsOwnAuthority(const std::string& Authority) const
		{
			return Authority == "127.0.0.1:" + std::to_string(Bound) || Authority == "localhost:" + std::to_string(Bound);
		}

		httplib::Server::HandlerResponse Screen(const httplib::Request& Request, httplib::Response& Response)
		{
			Response.set_header("Cache-Control", "no-store");
			Response.set_header("X-Content-Type-Options", "nosniff");
			Response.set_header("Referrer-Policy", "no-referrer");
			const std::string Prefix = "/" + Secret + "/";
			const bool bSecretOk = Request.path.size() > Prefix.size() && SameSecret(Request.path.substr(0, Prefix.size()), Prefix);
			const std::string Origin = Request.get_header_value("Origin");
			const bool bOriginOk = Origin.empty() || Origin == "http://127.0.0.1:" + std::to_string(Bound) || Origin == "http://localhost:" + std::to_string(Bound);
			// Browsers say where a request comes from even where they send no Origin (a script element, a link).
			const std::string FetchSite = Request.get_header_value("Sec-Fetch-Site");
			const bool bSiteOk = FetchSite.empty() || FetchSite == "same-origin" || FetchSite == "none";
			if (!bSecretOk || !IsOwnAuthority(Request.get_header_value("Host")) || !bOriginOk || !bSiteOk)
			{
				Response.status = bSecretOk ? 403 : 404;
				Response.set_content(bSecretOk ? "forbidden" : "not found", "text/plain");
				return httplib::Server::HandlerResponse::Handled;
			}
			return httplib::Server::HandlerResponse::Unhandled;
		}

		void ServePage(int32 PageId, httplib::Response& Response)
		{
			FString Url, Contents;
			int64 Start = 0;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const auto Found = Pages.find(PageId);
				if (Found == Pages.end()) { Response.status = 404; return; }
				// A new view of the page: statements meant for an earlier view are not replayed.
				Found->second.Scripts.clear();
				Url = Found->second.Url;
				Contents = Found->second.Contents;
				Start = Found->second.LastSequence;
			}
			if (Contents.IsEmpty() && Url.StartsWith(TEXT("file://")) && !FFileHelper::LoadFileToString(Contents, *Url.Mid(7)))
			{
				Response.status = 404;
				Response.set_content("the page file cannot be read", "text/plain");
				return;
			}
			Response.set_content(PageForRealBrowser(Contents, Start), "text/html; charset=utf-8");
		}

		void ServeScripts(const httplib::Request& Request, httplib::Response& Response)
		{
			const int32 PageId = PageIdOf(Request);
			const long long After = std::atoll(Request.get_param_value("after").c_str());
			std::string Body;
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = Pages.find(PageId);
			if (Found == Pages.end()) { Response.status = 404; return; }
			auto& Scripts = Found->second.Scripts;
			// Statements up to After have run in the page; each later one runs on its own, as one ExecuteJavascript.
			Scripts.erase(std::remove_if(Scripts.begin(), Scripts.end(), [After](const auto& Entry) { return Entry.first <= After; }), Scripts.end());
			int64 Last = After;
			for (const auto& [Sequence, Script] : Scripts)
			{
				Body += "try {\n" + Script + "\n} catch (e) { console.error(String(e && e.stack || e)); }\n";
				Last = Sequence;
			}
			Body += "window.__standInScriptsDone(" + std::to_string(Last) + ");\n";
			Response.set_content(Body, "text/javascript; charset=utf-8");
		}

		void ServeEvents(int32 PageId, httplib::Response& Response)
		{
			Response.set_header("Content-Type", "text/event-stream");
			auto Sent = std::make_shared<int64>(-1);
			Response.set_chunked_content_provider("text/event-stream", [this, PageId, Sent](size_t, httplib::DataSink& Sink)
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					Changed.wait_for(Lock, std::chrono::seconds(10), [&] { return bStopping || Pages.count(PageId) == 0 || Pages[PageId].LastSequence != *Sent; });
					if (bStopping || Pages.count(PageId) == 0) { return false; }
					const int64 Last = Pages[PageId].LastSequence;
					Lock.unlock();
					const std::string Event = Last != *Sent ? "data: " + std::to_string(Last) + "\n\n" : ": keep-alive\n\n";
					*Sent = Last;
					return Sink.write(Event.data(), Event.size());
				});
		}

		/** Runs Work on the game thread and waits for its answer (the page's call stays pending meanwhile). */
		std::string OnGameThread(TFunction<std::string()> Work)
		{
			auto Promise = std::make_shared<std::promise<std::string>>();
			std::future<std::string> Answer = Promise->get_future();
			AsyncTask(ENamedThreads::GameThread, [Promise, Work = MoveTemp(Work)]() { Promise->set_value(Work()); });
			// A task dropped at shut-down never answers: stop waiting when the server stops.
			while (Answer.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				if (bStopping) { return std::string(); }
			}
			return Answer.get();
		}

		void ServeCall(int32 PageId, const std::string& Body, httplib::Response& Response)
		{
			TSharedPtr<FJsonObject> Call;
			const TArray<TSharedPtr<FJsonValue>>* Args = nullptr;
			FString Object, Function, ArgsJson = TEXT("[]");
			if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FromUtf8(Body)), Call) || !Call.IsValid()
				|| !Call->TryGetStringField(TEXT("object"), Object) || !Call->TryGetStringField(TEXT("function"), Function))
			{
				Response.status = 400;
				return;
			}
			if (Call->TryGetArrayField(TEXT("args"), Args))
			{
				ArgsJson.Reset();
				const TSharedRef<TJsonWriter<>> Writer = TJsonWriterFactory<>::Create(&ArgsJson);
				FJsonSerializer::Serialize(*Args, Writer);
			}
			const std::string Answer = OnGameThread([this, PageId, Object, Function, ArgsJson]() -> std::string
				{
					SWebBrowser* Browser = FindBrowser(PageId);
					const UE::StandIn::FBoundCallResult Result = Browser ? UE::StandIn::CallBoundFunction(*Browser, Object, Function, ArgsJson) : UE::StandIn::FBoundCallResult{ false, FString(), TEXT("the browser is gone") };
					const TSharedRef<FJsonObject> Out = MakeShared<FJsonObject>();
					Out->SetBoolField(TEXT("ok"), Result.bOk);
					Out->SetStringField(TEXT("result"), Result.ResultJson);
					Out->SetStringField(TEXT("error"), Result.Error);
					FString Text;
					FJsonSerializer::Serialize(Out, TJsonWriterFactory<>::Create(&Text));
					return ToUtf8(Text);
				});
			if (Answer.empty()) { Response.status = 503; return; }
			Response.set_content(Answer, "application/json");
		}

		void ServeLoaded(int32 PageId, httplib::Response& Response)
		{
			AsyncTask(ENamedThreads::GameThread, [this, PageId]() { if (SWebBrowser* Browser = FindBrowser(PageId)) { UE::StandIn::CompleteBrowserLoad(*Browser); } });
			Response.status = 204;
		}

		void ServeConsole(int32 PageId, const std::string& Body, httplib::Response& Response)
		{
			TSharedPtr<FJsonObject> Message;
			if (!FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FromUtf8(Body)), Message) || !Message.IsValid()) { Response.status = 400; return; }
			const FString Text = Message->GetStringField(TEXT("message"));
			const FString Source = Message->GetStringField(TEXT("source"));
			const int32 Line = (int32)Message->GetNumberField(TEXT("line"));
			const EWebBrowserConsoleLogSeverity Severity = SeverityFromName(Message->GetStringField(TEXT("severity")));
			AsyncTask(ENamedThreads::GameThread, [this, PageId, Text, Source, Line, Severity]()
				{
					if (SWebBrowser* Browser = FindBrowser(PageId)) { UE::StandIn::SendBrowserConsoleMessage(*Browser, Text, Source, Line, Severity); }
				});
			Response.status = 204;
		}

	public:
		/** Game thread only. */
		SWebBrowser* FindBrowser(int32 PageId) const
		{
			SWebBrowser* const* Found = Browsers.Find(PageId);
			return Found ? *Found : nullptr;
		}
		TMap<int32, SWebBrowser*> Browsers;
		int32 NextPageId = 1;

	private:
		std::unique_ptr<httplib::Server> Server;
		std::thread Listener;
		std::string Secret;
		int Bound = 0;
		std::mutex Mutex;
		std::condition_variable Changed;
		std::map<int32, FPageState> Pages;
		bool bStopping = false;
	};

	/** Never destroyed: browser widgets that live until static destruction still unregister from it. */
	FPageServer& Registry()
	{
		static FPageServer* const Instance = new FPageServer();
		return *Instance;
	}
	std::atomic<bool> GServerRunning{ false };
}

namespace UE::StandIn::PageServer
{
	int32 RegisterBrowser(SWebBrowser* Browser)
	{
		const int32 PageId = Registry().NextPageId++;
		Registry().Browsers.Add(PageId, Browser);
		return PageId;
	}

	void UnregisterBrowser(int32 PageId)
	{
		Registry().Browsers.Remove(PageId);
		Registry().RemovePage(PageId);
	}

	void SetPage(int32 PageId, const FString& Url, const FString& Contents) { if (GServerRunning) { Registry().SetPage(PageId, Url, Contents); } }
	void PushScript(int32 PageId, const FString& Script) { if (GServerRunning) { Registry().PushScript(PageId, Script); } }
}

namespace UE::StandIn
{
	FString StartBrowserPageServer()
	{
		check(IsInGameThread());
		if (!GServerRunning)
		{
			if (!Registry().Start())
			{
				UE_LOG(LogWebBrowserPages, Error, TEXT("The browser page server could not listen on 127.0.0.1"));
				return FString();
			}
			GServerRunning = true;
			// Browsers that already show a page become reachable too.
			for (const TPair<int32, SWebBrowser*>& Entry : Registry().Browsers) { Registry().SetPage(Entry.Key, Entry.Value->GetUrl(), Entry.Value->GetStandInLoadedContents()); }
		}
		return Registry().BaseUrl();
	}

	void StopBrowserPageServer()
	{
		if (!GServerRunning) { return; }
		GServerRunning = false;
		Registry().Stop();
	}

	FString GetBrowserPageUrl(const SWebBrowser& Browser)
	{
		if (!GServerRunning) { return FString(); }
		return Registry().BaseUrl() + FString::FromInt(Browser.GetStandInPageId()) + TEXT("/");
	}

	TArray<FString> GetBrowserPageUrls()
	{
		TArray<FString> Urls;
		if (!GServerRunning) { return Urls; }
		TArray<int32> Ids;
		Registry().Browsers.GetKeys(Ids);
		Ids.Sort();
		for (const int32 Id : Ids)
		{
			const SWebBrowser* Browser = Registry().FindBrowser(Id);
			if (!Browser->GetUrl().IsEmpty() || !Browser->GetStandInLoadedContents().IsEmpty()) { Urls.Add(GetBrowserPageUrl(*Browser)); }
		}
		return Urls;
	}
}
