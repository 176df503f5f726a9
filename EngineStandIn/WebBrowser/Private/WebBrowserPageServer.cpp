// Real-browser mode: every browser widget's page is served on 127.0.0.1 for a real browser, with a script that
// provides window.ue.<name> as the engine's page-side bridge does. Calls of bound functions come in as JSON and
// run on the game thread; ExecuteJavascript statements reach the page through a server-sent event stream that
// announces them and a script request that fetches them in order. Every request must carry the per-launch secret
// in its path, name this server as its Host and, when it has an Origin, come from this server's own origin; these
// are checked on the headers, before any body is read. The server has the tool server's connection handling
// (bounded heads and bodies, a deadline for each request, no thread held by a slow client or an open stream).
// The secret never leaves the browser: what the page reports to the editor's console has it taken out.
#include "WebBrowserPageServer.h"
#include "SWebBrowser.h"
#include "StandIn/LoopbackHttpServer.h"
#include "StandIn/WebBrowserSeams.h"
#include "Async/Async.h"
#include "Misc/FileHelper.h"
#include "Dom/JsonObject.h"
#include "Serialization/JsonReader.h"
#include "Serialization/JsonSerializer.h"
#include "UObject/UnrealType.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

DEFINE_LOG_CATEGORY_STATIC(LogWebBrowserPages, Log, All);

using UE::StandIn::FHttpEventStream;
using UE::StandIn::FHttpHeadVerdict;
using UE::StandIn::FHttpReply;
using UE::StandIn::FHttpRequestHead;
using UE::StandIn::FHttpResponder;

namespace
{
	std::string ToUtf8(const FString& Text) { return std::string(TCHAR_TO_UTF8(*Text)); }
	FString FromUtf8(const std::string& Text) { return FString(UTF8_TO_TCHAR(Text.c_str())); }

	/** What the server knows of one browser's page. Guarded by FPageServer::Mutex. */
	struct FPageState
	{
		FString Url;
		FString Contents;
		/** Statements not yet fetched by the page's view, with their sequence numbers. */
		std::vector<std::pair<int64, std::string>> Scripts;
		int64 LastSequence = 0;
		/** Each load of the page in a browser is a new view; only the newest one gets the event stream. */
		int64 View = 0;
		std::vector<std::shared_ptr<FHttpEventStream>> Streams;
	};

	constexpr size_t MaxQueuedScripts = 100000;
	// What the page fetches at once: a few statements, so that compiling a batch never holds up the page's thread.
	constexpr size_t MaxBatchBytes = 16 * 1024;
	constexpr size_t MaxBatchStatements = 64;
	// The model APIs take requests of at most 32 MB, so no message with its pasted images is larger.
	constexpr uint64 MaxCallBodyBytes = 32 * 1024 * 1024;
	constexpr std::chrono::seconds StreamHeartbeat(10);

	const UE::StandIn::FHttpServerLimits PageServerLimits = []
	{
		UE::StandIn::FHttpServerLimits Limits;
		Limits.MaxBodyBytes = MaxCallBodyBytes;
		return Limits;
	}();

	constexpr const char* BridgeScript = R"JS((() => {
  'use strict';
  const base = location.pathname.replace(/[^/]*$/, '');
  const params = new URL(document.currentScript.src).searchParams;
  const start = Number(params.get('start')) || 0;
  const view = Number(params.get('view')) || 0;
  const post = (what, body) => fetch(base + what, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  const reject = (text) => { throw new Error(text); };
  const boundObject = (object) => new Proxy({}, {
    get(_, name) {
      if (typeof name !== 'string' || name === 'then') return undefined;
      return (...args) => post('call', { object, function: name, args })
        .then((r) => (r.headers.get('X-Bridge-Result') === 'text' ? r.text() : r.json().then((a) => (a.ok ? a.value : reject(a.error)))));
    },
  });
  window.ue = new Proxy({}, { get: (_, name) => (typeof name === 'string' && name !== 'then') ? boundObject(name.toLowerCase()) : undefined });

  // Statements from ExecuteJavascript: the event stream announces the newest number, a script element fetches the
  // next statements in a batch of bounded size, and each statement runs in a task of its own, as each
  // ExecuteJavascript does in the editor. A batch that does not run at all (a statement that does not parse) is
  // fetched again one statement at a time, and the statement that does not parse is skipped.
  let taken = start, announced = start, loading = false, oneByOne = false, running = false;
  const waiting = [];
  const tasks = new MessageChannel();
  tasks.port1.onmessage = () => {
    const statement = waiting.shift();
    try { statement(); } catch (e) { console.error(String(e && e.stack || e)); }
    if (waiting.length) tasks.port2.postMessage(0); else running = false;
    fetchScripts();
  };
  window.__standInRun = (statements, last) => {
    waiting.push(...statements);
    taken = last;
    if (!running && waiting.length) { running = true; tasks.port2.postMessage(0); }
  };
  function fetchScripts() {
    if (loading || announced <= taken || waiting.length > 64) return;
    loading = true;
    const after = taken;
    const s = document.createElement('script');
    s.src = base + 'scripts.js?after=' + after + (oneByOne ? '&count=1' : '');
    const next = () => { s.remove(); loading = false; fetchScripts(); };
    s.onload = () => {
      if (taken === after && oneByOne) { taken = after + 1; oneByOne = false; }
      else if (taken === after) oneByOne = true;
      next();
    };
    s.onerror = () => setTimeout(next, 1000);
    document.head.appendChild(s);
  }
  new EventSource(base + 'events?view=' + view).onmessage = (e) => { announced = Math.max(announced, Number(e.data)); fetchScripts(); };

  // Sources are told relative to the page (its address carries the launch secret): '' is the page itself.
  const relative = (address) => String(address || '').split(location.origin + base).join('');
  const severities = { debug: 'Debug', log: 'Default', info: 'Info', warn: 'Warning', error: 'Error' };
  for (const level of Object.keys(severities)) {
    const original = console[level].bind(console);
    console[level] = (...args) => { original(...args); post('console', { message: args.map(String).join(' '), source: '', line: 0, severity: severities[level] }).catch(() => {}); };
  }
  window.addEventListener('error', (e) => post('console', { message: String(e.message), source: relative(e.filename), line: e.lineno || 0, severity: 'Error' }).catch(() => {}));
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
	std::string PageForRealBrowser(FString Html, int64 StartSequence, int64 View)
	{
		Html.ReplaceInline(TEXT("script-src "), TEXT("script-src 'self' "), ESearchCase::CaseSensitive);
		Html.ReplaceInline(TEXT("connect-src 'none'"), TEXT("connect-src 'self'"), ESearchCase::CaseSensitive);
		const FString Tag = FString::Printf(TEXT("<script src=\"bridge.js?start=%lld&view=%lld\"></script>"), (long long)StartSequence, (long long)View);
		const int32 Head = Html.Find(TEXT("<head>"), ESearchCase::IgnoreCase);
		if (Head != INDEX_NONE) { Html.InsertAt(Head + 6, Tag); }
		else { Html = Tag + Html; }
		return ToUtf8(Html);
	}

	FHttpReply MakeReply(int Status, std::string Body = std::string(), const char* ContentType = "text/plain; charset=utf-8")
	{
		FHttpReply Reply;
		Reply.Status = Status;
		Reply.Headers = { { "Cache-Control", "no-store" }, { "X-Content-Type-Options", "nosniff" }, { "Referrer-Policy", "no-referrer" } };
		if (!Body.empty()) { Reply.Headers.emplace_back("Content-Type", ContentType); }
		Reply.Body = MoveTemp(Body);
		return Reply;
	}

	FHttpReply MakeError(int Status, const char*, const char* Message) { return MakeReply(Status, Message); }

	/** The value of a query parameter (undecoded; the page's own parameters are plain numbers). */
	std::string QueryValue(const std::string& Query, const std::string& Name)
	{
		size_t Start = 0;
		while (Start <= Query.size())
		{
			const size_t End = std::min(Query.find('&', Start), Query.size());
			if (Query.compare(Start, Name.size() + 1, Name + "=") == 0) { return Query.substr(Start + Name.size() + 1, End - Start - Name.size() - 1); }
			Start = End + 1;
		}
		return std::string();
	}

	/** What a request asks for: "/<secret>/<page id>/<what>". */
	struct FPageRequest
	{
		int32 PageId = 0;
		std::string What;
	};

	class FPageServer
	{
	public:
		bool Start()
		{
			Secret = RandomSecret();
			UE::StandIn::FLoopbackHttpServer::FHandlers Handlers;
			Handlers.CheckHead = [this](const FHttpRequestHead& Head, const FHttpHeadVerdict& Verdict) { Screen(Head, Verdict); };
			Handlers.Serve = [this](FHttpRequestHead&& Head, std::string&& Body, const FHttpResponder& Responder) { Serve(Head, MoveTemp(Body), Responder); };
			Handlers.MakeError = MakeError;
			Server = std::make_unique<UE::StandIn::FLoopbackHttpServer>(PageServerLimits, MoveTemp(Handlers));
			const char* FixedPort = std::getenv("ORVANE_BROWSER_PORT");
			const int Port = (FixedPort && *FixedPort) ? std::atoi(FixedPort) : 0;
			if (Port < 0 || Port > 65535 || (FixedPort && *FixedPort && Port == 0) || !Server->Bind((uint16)Port))
			{
				Server.reset();
				return false;
			}
			Bound = Server->GetPort();
			Server->Start();
			return true;
		}

		void Stop()
		{
			if (Server) { Server->Stop(); }
			Server.reset();
			std::lock_guard<std::mutex> Lock(Mutex);
			for (auto& [Id, Page] : Pages) { Page.Streams.clear(); }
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
			const auto Found = Pages.find(PageId);
			if (Found == Pages.end()) { return; }
			for (const std::shared_ptr<FHttpEventStream>& Stream : Found->second.Streams) { Stream->Close(); }
			Pages.erase(Found);
		}

		void PushScript(int32 PageId, const FString& Script)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = Pages.find(PageId);
			if (Found == Pages.end()) { return; }
			FPageState& Page = Found->second;
			// Without a real browser on the page nothing fetches statements; keep the newest, not all.
			if (Page.Scripts.size() >= MaxQueuedScripts) { Page.Scripts.erase(Page.Scripts.begin()); }
			Page.Scripts.emplace_back(++Page.LastSequence, ToUtf8(Script));
			Announce(Page);
		}

		/** Where a console message came from, as the editor is told: the page's own address is the address the
		 *  widget loaded ("" stands for it too), any other address on this server the part after the secret. */
		FString SourceForEditor(const FString& Source, int32 PageId, const FString& PageUrl) const
		{
			for (const FString& Base : ServedBases())
			{
				if (Source.StartsWith(Base, ESearchCase::CaseSensitive) && IsPageItself(Source.RightChop(Base.Len()))) { return PageUrl; }
			}
			return Source.IsEmpty() ? PageUrl : WithoutSecret(Source, PageId);
		}

		/** Takes the launch secret out of a text the page sent (a stack trace names the page's scripts), so that it
		 *  reaches no log: the page's addresses become relative to the page. */
		FString WithoutSecret(FString Text, int32 PageId) const
		{
			for (const FString& Base : ServedBases())
			{
				Text.ReplaceInline(*(Base + FString::FromInt(PageId) + TEXT("/")), TEXT(""), ESearchCase::CaseSensitive);
				Text.ReplaceInline(*Base, TEXT(""), ESearchCase::CaseSensitive);
			}
			Text.ReplaceInline(*FromUtf8(Secret), TEXT("[secret]"), ESearchCase::IgnoreCase);
			return Text;
		}

	private:
		TArray<FString> ServedBases() const
		{
			return { FString::Printf(TEXT("http://127.0.0.1:%d/%s/"), Bound, *FromUtf8(Secret)), FString::Printf(TEXT("http://localhost:%d/%s/"), Bound, *FromUtf8(Secret)) };
		}

		/** "<id>/" with nothing after it but a query or fragment: the page, not one of its scripts. */
		static bool IsPageItself(const FString& AfterSecret)
		{
			int32 Slash = INDEX_NONE;
			if (!AfterSecret.FindChar(TCHAR('/'), Slash) || Slash == 0) { return false; }
			const FString Rest = AfterSecret.RightChop(Slash + 1);
			return AfterSecret.Left(Slash).IsNumeric() && (Rest.IsEmpty() || Rest[0] == TCHAR('?') || Rest[0] == TCHAR('#'));
		}

		bool IsOwnAuthority(const std::string& Authority) const
		{
			return Authority == "127.0.0.1:" + std::to_string(Bound) || Authority == "localhost:" + std::to_string(Bound);
		}

		bool ParseRequest(const std::string& Path, FPageRequest& Out) const
		{
			const std::string Prefix = "/" + Secret + "/";
			if (Path.size() <= Prefix.size() || !SameSecret(Path.substr(0, Prefix.size()), Prefix)) { return false; }
			const size_t Slash = Path.find('/', Prefix.size());
			const std::string Id = Path.substr(Prefix.size(), Slash == std::string::npos ? std::string::npos : Slash - Prefix.size());
			if (Slash == std::string::npos || Id.empty() || Id.size() > 9 || Id.find_first_not_of("0123456789") != std::string::npos) { return false; }
			Out.PageId = std::atoi(Id.c_str());
			Out.What = Path.substr(Slash + 1);
			return true;
		}

		static bool IsKnownRoute(const FHttpRequestHead& Head, const std::string& What)
		{
			if (Head.Method == "GET") { return What.empty() || What == "bridge.js" || What == "scripts.js" || What == "events"; }
			if (Head.Method == "POST") { return What == "call" || What == "loaded" || What == "console"; }
			return false;
		}

		/** Loop thread, on the headers alone: a wrong secret or page gets 404, a foreign Host, Origin or site 403. */
		void Screen(const FHttpRequestHead& Head, const FHttpHeadVerdict& Verdict) const
		{
			FPageRequest Request;
			if (!ParseRequest(Head.Path, Request) || !IsKnownRoute(Head, Request.What))
			{
				Verdict.Refuse(MakeReply(404, "not found"));
				return;
			}
			const std::string* Host = Head.FindHeader("Host");
			const std::string* Origin = Head.FindHeader("Origin");
			const bool bOriginOk = !Origin || Origin->empty() || *Origin == "http://127.0.0.1:" + std::to_string(Bound) || *Origin == "http://localhost:" + std::to_string(Bound);
			// Browsers say where a request comes from even where they send no Origin (a script element, a link).
			const std::string* FetchSite = Head.FindHeader("Sec-Fetch-Site");
			const bool bSiteOk = !FetchSite || FetchSite->empty() || *FetchSite == "same-origin" || *FetchSite == "none";
			if (!Host || !IsOwnAuthority(*Host) || !bOriginOk || !bSiteOk)
			{
				Verdict.Refuse(MakeReply(403, "forbidden"));
				return;
			}
			Verdict.Accept();
		}

		/** Loop thread: quick answers here; calls into the widget go to the game thread, which answers later. */
		void Serve(const FHttpRequestHead& Head, std::string&& Body, const FHttpResponder& Responder)
		{
			FPageRequest Request;
			ParseRequest(Head.Path, Request);
			if (Request.What.empty()) { ServePage(Request.PageId, Responder); }
			else if (Request.What == "bridge.js") { Responder.Reply(MakeReply(200, BridgeScript, "text/javascript; charset=utf-8")); }
			else if (Request.What == "scripts.js") { ServeScripts(Request.PageId, std::atoll(QueryValue(Head.Query, "after").c_str()), QueryValue(Head.Query, "count") == "1" ? 1 : MaxBatchStatements, Responder); }
			else if (Request.What == "events") { ServeEvents(Request.PageId, std::atoll(QueryValue(Head.Query, "view").c_str()), Responder); }
			else if (Request.What == "call") { ServeCall(Request.PageId, MoveTemp(Body), Responder); }
			else if (Request.What == "loaded") { ServeLoaded(Request.PageId, Responder); }
			else { ServeConsole(Request.PageId, MoveTemp(Body), Responder); }
		}

		void ServePage(int32 PageId, const FHttpResponder& Responder)
		{
			FString Url, Contents;
			int64 Start = 0, View = 0;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const auto Found = Pages.find(PageId);
				if (Found == Pages.end()) { Responder.Reply(MakeReply(404, "not found")); return; }
				FPageState& Page = Found->second;
				// A new view of the page: statements meant for an earlier view are not replayed, and the earlier
				// view's event stream ends (a browser has few connections per server; old tabs must not hold them).
				Page.Scripts.clear();
				Url = Page.Url;
				Contents = Page.Contents;
				Start = Page.LastSequence;
				View = ++Page.View;
				for (const std::shared_ptr<FHttpEventStream>& Stream : Page.Streams) { Stream->Close(); }
				Page.Streams.clear();
			}
			if (Contents.IsEmpty() && Url.StartsWith(TEXT("file://")) && !FFileHelper::LoadFileToString(Contents, *Url.Mid(7)))
			{
				Responder.Reply(MakeReply(404, "the page file cannot be read"));
				return;
			}
			Responder.Reply(MakeReply(200, PageForRealBrowser(Contents, Start, View), "text/html; charset=utf-8"));
		}

		/** The statements after After, as many as fit a batch: each a function that the page runs in a task of its
		 *  own (a statement runs in its function's scope, where the editor runs it in the page's; the editor's
		 *  statements are calls, for which that is the same). */
		void ServeScripts(int32 PageId, long long After, size_t MaxCount, const FHttpResponder& Responder)
		{
			std::string Body = "window.__standInRun([\n";
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				const auto Found = Pages.find(PageId);
				if (Found == Pages.end()) { Responder.Reply(MakeReply(404, "not found")); return; }
				auto& Scripts = Found->second.Scripts;
				// Statements up to After have reached the page.
				Scripts.erase(std::remove_if(Scripts.begin(), Scripts.end(), [After](const auto& Entry) { return Entry.first <= After; }), Scripts.end());
				int64 Last = After;
				size_t Count = 0;
				for (const auto& [Sequence, Script] : Scripts)
				{
					if (Count == MaxCount || (Count > 0 && Body.size() + Script.size() > MaxBatchBytes)) { break; }
					Body += "function () {\n" + Script + "\n},\n";
					Last = Sequence;
					++Count;
				}
				Body += "], " + std::to_string(Last) + ");\n";
			}
			Responder.Reply(MakeReply(200, MoveTemp(Body), "text/javascript; charset=utf-8"));
		}

		void ServeEvents(int32 PageId, long long View, const FHttpResponder& Responder)
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			const auto Found = Pages.find(PageId);
			if (Found == Pages.end() || View != Found->second.View)
			{
				// 204 tells an event source of an earlier view to stop connecting again.
				Responder.Reply(MakeReply(Found == Pages.end() ? 404 : 204));
				return;
			}
			FHttpReply Head = MakeReply(200);
			Head.Headers.emplace_back("Content-Type", "text/event-stream");
			std::shared_ptr<FHttpEventStream> Stream = Responder.ReplyWithStream(MoveTemp(Head), ": keep-alive\n\n", StreamHeartbeat);
			Stream->Send("data: " + std::to_string(Found->second.LastSequence) + "\n\n");
			Found->second.Streams.push_back(MoveTemp(Stream));
		}

		/** Tells the page's view that statements wait; streams its browser closed are let go. Mutex held. */
		static void Announce(FPageState& Page)
		{
			const std::string Event = "data: " + std::to_string(Page.LastSequence) + "\n\n";
			Page.Streams.erase(std::remove_if(Page.Streams.begin(), Page.Streams.end(), [&Event](const std::shared_ptr<FHttpEventStream>& Stream) { return !Stream->Send(Event); }),
				Page.Streams.end());
		}

		void ServeCall(int32 PageId, std::string&& Body, const FHttpResponder& Responder)
		{
			// Parsed on the game thread, where the engine's bridge delivers calls too: a large argument does not
			// hold up the connection loop. A text answer is the text itself (marked so in a header); any other is
			// {"ok":true,"value":<the return value>} or {"ok":false,"error":"..."}. Both are written straight from the
			// return value: a long one (a whole conversation) is not copied again, nor read twice by the page.
			AsyncTask(ENamedThreads::GameThread, [this, PageId, Body = MoveTemp(Body), Responder]() mutable
				{
					if (Responder.IsAbandoned()) { return; }
					TSharedPtr<FJsonObject> Call;
					const TArray<TSharedPtr<FJsonValue>>* Args = nullptr;
					FString Object, Function;
					const bool bRead = FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FromUtf8(Body)), Call);
					std::string().swap(Body);
					if (!bRead || !Call.IsValid() || !Call->TryGetStringField(TEXT("object"), Object) || !Call->TryGetStringField(TEXT("function"), Function))
					{
						Responder.Reply(MakeReply(400, "a call is a JSON object with \"object\" and \"function\""));
						return;
					}
					static const TArray<TSharedPtr<FJsonValue>> NoArguments;
					if (!Call->TryGetArrayField(TEXT("args"), Args)) { Args = &NoArguments; }
					SWebBrowser* Browser = FindBrowser(PageId);
					std::string Answer;
					bool bText = false;
					FString Error = TEXT("the browser is gone");
					const bool bOk = Browser && UE::StandIn::PageServer::CallBound(*Browser, Object, Function, *Args, Error, [&Answer, &bText](const FProperty* ReturnProperty, const void* Value)
						{
							const FStrProperty* Text = CastField<FStrProperty>(ReturnProperty);
							bText = Text && UE::StandIn::PageServer::AppendUtf8Text(Answer, *Text->GetPropertyValuePtr(Value));
							if (bText) { return; }
							Answer = "{\"ok\":true";
							if (ReturnProperty)
							{
								Answer += ",\"value\":";
								UE::StandIn::PageServer::AppendJsonUtf8(Answer, ReturnProperty, Value);
							}
							Answer += "}";
						});
					if (!bOk)
					{
						const TSharedRef<FJsonObject> Failure = MakeShared<FJsonObject>();
						Failure->SetBoolField(TEXT("ok"), false);
						Failure->SetStringField(TEXT("error"), Error);
						FString Text;
						FJsonSerializer::Serialize(Failure, TJsonWriterFactory<>::Create(&Text));
						Answer = ToUtf8(Text);
					}
					FHttpReply Reply = MakeReply(200, MoveTemp(Answer), bText ? "text/plain; charset=utf-8" : "application/json");
					if (bText) { Reply.Headers.emplace_back("X-Bridge-Result", "text"); }
					Responder.Reply(MoveTemp(Reply));
				});
		}

		void ServeLoaded(int32 PageId, const FHttpResponder& Responder)
		{
			AsyncTask(ENamedThreads::GameThread, [this, PageId]() { if (SWebBrowser* Browser = FindBrowser(PageId)) { UE::StandIn::CompleteBrowserLoad(*Browser); } });
			Responder.Reply(MakeReply(204));
		}

		void ServeConsole(int32 PageId, std::string&& Body, const FHttpResponder& Responder)
		{
			AsyncTask(ENamedThreads::GameThread, [this, PageId, Body = MoveTemp(Body)]()
				{
					TSharedPtr<FJsonObject> Message;
					SWebBrowser* Browser = FindBrowser(PageId);
					if (!Browser || !FJsonSerializer::Deserialize(TJsonReaderFactory<>::Create(FromUtf8(Body)), Message) || !Message.IsValid()) { return; }
					const FString PageUrl = Browser->GetUrl();
					UE::StandIn::SendBrowserConsoleMessage(*Browser, WithoutSecret(Message->GetStringField(TEXT("message")), PageId),
						SourceForEditor(Message->GetStringField(TEXT("source")), PageId, PageUrl), (int32)Message->GetNumberField(TEXT("line")),
						SeverityFromName(Message->GetStringField(TEXT("severity"))));
				});
			Responder.Reply(MakeReply(204));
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
		std::unique_ptr<UE::StandIn::FLoopbackHttpServer> Server;
		std::string Secret;
		int Bound = 0;
		std::mutex Mutex;
		std::map<int32, FPageState> Pages;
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
