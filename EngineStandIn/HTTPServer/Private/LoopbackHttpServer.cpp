/*
 * Serves HTTP/1.1 on the IPv4 loopback address from one thread that watches its sockets with
 * epoll. A connection gathers a request head, has a handler check it, gathers the body, passes
 * both to a second handler, then sends the answer or keeps an event stream open. Connection state
 * belongs to that thread alone: the handles given to handlers hold a weak reference to the server
 * with a connection and a request number, and turn calls into commands that the loop runs later.
 * Bind comes first, then Start; Stop answers the requests still waiting, flushes briefly and joins
 * the thread.
 */
#include "StandIn/LoopbackHttpServer.h"
#include "HttpWireFormat.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace UE::StandIn
{
	namespace
	{
		using FClock = std::chrono::steady_clock;

		constexpr int ListenBacklog = 1024;
		// Bytes read from one connection per turn of the loop, so that one fast sender does not hold the others up.
		constexpr size_t ReadSlice = 64 * 1024;
		// Deadlines are checked this often; a limit is kept to within this much.
		constexpr std::chrono::milliseconds SweepInterval(100);
		// After a refusal the unread rest of a request is taken in and dropped for a short while, so that the close
		// sends no reset that could cost the client the answer it was sent.
		constexpr std::chrono::milliseconds DrainTime(500);
		constexpr size_t DrainMaxBytes = 1024 * 1024;
		// Stopping lets the answers already made go out for at most this long.
		constexpr std::chrono::milliseconds StopFlushTime(1000);
		// File descriptors kept for the rest of the process (files, pipes of child processes) when the open-file
		// limit is lower than MaxConnections.
		constexpr size_t ReservedDescriptors = 256;

		// The usual round is Idle, Head, Checking, Body, Serving, Writing and back to Idle; a
		// request without a body passes through Body at once, since zero bytes are enough. Serving
		// can turn into Streaming instead, which ends with the connection. A refusal leads from
		// Head, Checking or Body to Writing and then Draining. A new phase needs its place in
		// RunCommand, IsOverdue and OnAllSent.
		enum class EPhase
		{
			Idle,       // between requests: waiting for the first byte of the next one
			Head,       // reading the request line and headers
			Checking,   // the head is in; waiting for the verdict on it
			Body,       // reading the body
			Serving,    // the request is in; waiting for its answer
			Writing,    // sending the answer
			Streaming,  // an event stream is open
			Draining,   // the answer is out; dropping unread input before the close
		};

		enum class ECommand { Accept, Refuse, Reply, OpenStream, StreamData, CloseStream, WatchClient };

		// One call on a handle, carried to the loop thread. Connection and Request together name
		// the target. Bytes holds stream data or, for OpenStream, the heartbeat text; StreamOpen
		// is filled for OpenStream only and is the flag shared with the caller's stream handle.
		struct FCommand
		{
			ECommand Kind = ECommand::Accept;
			uint64_t Connection = 0;
			uint64_t Request = 0;
			FHttpReply Reply;
			std::string Bytes;
			std::chrono::milliseconds HeartbeatInterval{ 0 };
			std::shared_ptr<std::atomic<bool>> StreamOpen;
		};

		FCommand MakeCommand(ECommand Kind, FHttpReply&& Reply = FHttpReply(), std::string&& Bytes = std::string())
		{
			FCommand Command;
			Command.Kind = Kind;
			Command.Reply = MoveTemp(Reply);
			Command.Bytes = MoveTemp(Bytes);
			return Command;
		}

		// State of one client socket, used by the loop thread only. The Connections map owns it
		// and Close destroys it, so a reference to it is dead after any call that closed the
		// connection.
		struct FConnection
		{
			uint64_t Id = 0;
			int Socket = -1;
			EPhase Phase = EPhase::Idle;
			// Number of the current request on this connection, raised when its first byte is in;
			// a command that carries another number comes too late and is dropped.
			uint64_t Request = 0;
			/** Since when the connection waits for a request (Idle and Head): the oldest waiter goes first at the limit. */
			FClock::time_point WaitingSince;
			/** The phase's time limit: idle time, the request's deadline, the drain's end. */
			FClock::time_point Deadline;
			/** What was left of the request's deadline when its check began. */
			FClock::duration DeadlineLeft{};

			// Received bytes not used yet: a partial head, the body so far, and requests the
			// client sent ahead.
			std::string In;
			// How much of In was already searched for the end of the head, so that a head arriving
			// in small pieces is not searched from its start each time.
			size_t HeadScanned = 0;
			size_t HeadLines = 0;
			FHttpRequestHead Head;

			// Pieces still to send. OutOffset counts what has gone out of the first piece,
			// OutBytes what is left in all of them: with pieces of 5 and 100 bytes queued and 3
			// bytes sent, OutOffset is 3 and OutBytes is 102.
			std::deque<std::string> Out;
			size_t OutOffset = 0;
			size_t OutBytes = 0;
			// Set when bytes enter an empty queue and after each successful send, so that
			// WriteTimeout measures a stall and not the whole length of an answer.
			FClock::time_point LastWrite;
			bool bCloseAfterWrite = false;
			bool bDrainAfterWrite = false;
			size_t Drained = 0;

			// Shared with the stream handle. Null during Streaming means that the end of the
			// stream is queued and the connection closes once it is out.
			std::shared_ptr<std::atomic<bool>> StreamOpen;
			std::string Heartbeat;
			std::chrono::milliseconds HeartbeatInterval{ 0 };
			FClock::time_point LastStreamOutput;

			// The event mask epoll holds for the socket, meaningful once bRegistered is set;
			// SetEvents compares with it to save a system call.
			uint32_t Events = 0;
			bool bRegistered = false;

			/** The only strong reference: requests hold weak ones, which expire when the connection goes. */
			TSharedPtr<FHttpConnectionLiveness, ESPMode::ThreadSafe> Liveness = MakeShared<FHttpConnectionLiveness, ESPMode::ThreadSafe>();
			/** The request being served asked to hear at once of a client that leaves. */
			bool bWatchingClient = false;
		};

		// Lowers the wanted number of connections to what the soft open-file limit leaves over.
		// Above 512 descriptors 256 are set aside, otherwise half: a limit of 1024 allows 768
		// connections, a limit of 300 allows 150. Where a finite limit is known the result is at
		// least 1.
		size_t ConnectionCap(size_t Wanted)
		{
			rlimit Limit{};
			if (::getrlimit(RLIMIT_NOFILE, &Limit) != 0 || Limit.rlim_cur == RLIM_INFINITY) { return Wanted; }
			const size_t Available = Limit.rlim_cur > ReservedDescriptors * 2 ? (size_t)Limit.rlim_cur - ReservedDescriptors : (size_t)Limit.rlim_cur / 2;
			return std::max<size_t>(1, std::min(Wanted, Available));
		}
	}

	// Has to be owned by a shared_ptr, because AddressOf hands out weak references to it. Once the
	// owner is gone, a late answer finds no server and is dropped.
	class FHttpServerCore final : public std::enable_shared_from_this<FHttpServerCore>
	{
	public:
		FHttpServerCore(const FHttpServerLimits& InLimits, FLoopbackHttpServer::FHandlers InHandlers)
			: Limits(InLimits), Handlers(MoveTemp(InHandlers)), MaxConnections(ConnectionCap(InLimits.MaxConnections))
		{
		}

		~FHttpServerCore() { CloseDescriptors(); }

		// Opens the listening socket and the two descriptors the loop sleeps on. Port 0 lets the
		// system pick a free port, which getsockname reads back for GetPort. Clients can connect
		// from here on, but wait in the backlog until Start.
		bool Bind(uint16_t Port)
		{
			ListenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
			if (ListenSocket < 0) { return false; }
			// A stopped port can be bound again at once; the port is still never shared (no SO_REUSEPORT).
			int Yes = 1;
			::setsockopt(ListenSocket, SOL_SOCKET, SO_REUSEADDR, &Yes, sizeof(Yes));
			sockaddr_in Address{};
			Address.sin_family = AF_INET;
			Address.sin_port = htons(Port);
			Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			socklen_t Length = sizeof(Address);
			if (::bind(ListenSocket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || ::listen(ListenSocket, ListenBacklog) != 0
				|| ::getsockname(ListenSocket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
			{
				CloseDescriptors();
				return false;
			}
			BoundPort = ntohs(Address.sin_port);
			Epoll = ::epoll_create1(EPOLL_CLOEXEC);
			Wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
			if (Epoll < 0 || Wake < 0 || !Watch(ListenSocket, EPOLLIN) || !Watch(Wake, EPOLLIN))
			{
				CloseDescriptors();
				return false;
			}
			return true;
		}

		uint16_t GetPort() const { return BoundPort; }

		// Does nothing before a successful Bind or while the loop runs. bStopRequested is never
		// reset, so a server that was stopped does not serve again.
		void Start()
		{
			if (Loop.joinable() || ListenSocket < 0) { return; }
			Loop = std::thread([this] { Run(); });
		}

		// Has to be called from a thread other than the loop's, and so not from a handler running
		// there: it waits for the loop to close the listening socket and then to end.
		// bStopRequested is set under the mutex, so a Post from another thread either queues its
		// command before that or sees the flag and drops it.
		void Stop()
		{
			if (Loop.joinable())
			{
				{
					std::unique_lock<std::mutex> Lock(Mutex);
					bStopRequested = true;
					Signal();
					ListenerClosed.wait(Lock, [this] { return ListenSocket < 0; });
				}
				Loop.join();
			}
			bStopped = true;
			CloseDescriptors();
		}

		bool IsStopped() const { return bStopped.load(); }

		/** Any thread: hands a command to the loop; dropped once the server stops. */
		void Post(FCommand&& Command)
		{
			if (std::this_thread::get_id() == LoopThread)
			{
				// A handler that decided at once: run after the current step, without waking the loop.
				LocalCommands.push_back(MoveTemp(Command));
				return;
			}
			std::lock_guard<std::mutex> Lock(Mutex);
			if (bStopped || bStopRequested)
			{
				if (Command.StreamOpen) { Command.StreamOpen->store(false); }
				return;
			}
			Commands.push_back(MoveTemp(Command));
			Signal();
		}

	private:
		// ---- the loop ------------------------------------------------------------------------------------

		void Run()
		{
			// Stored before any handler can run: Post compares with it to tell a handler's own
			// call from one made on another thread.
			LoopThread = std::this_thread::get_id();
			std::vector<epoll_event> Ready(256);
			FClock::time_point LastSweep = FClock::now();
			while (!bStopRequested)
			{
				// The timeout brings the loop round for Sweep even when no socket is busy. On an
				// error Count is -1 and the batch is skipped.
				const int Count = ::epoll_wait(Epoll, Ready.data(), (int)Ready.size(), (int)SweepInterval.count());
				for (int Index = 0; Index < Count; ++Index)
				{
					// The key is a connection's Id and not its descriptor. The system reuses
					// descriptor numbers, so an event later in this batch could otherwise reach a
					// connection accepted a moment ago; the Id of a closed connection is simply
					// not found.
					const uint64_t Key = Ready[Index].data.u64;
					if (Key == ListenKey) { AcceptAll(); }
					else if (Key == WakeKey) { RunCommands(); }
					else { OnReady(Key, Ready[Index].events); }
					// Runs what handlers decided during this event, such as an immediate Accept,
					// now that no method further up the stack is still working on the connection.
					RunLocalCommands();
				}
				if (FClock::now() - LastSweep >= SweepInterval)
				{
					LastSweep = FClock::now();
					Sweep(LastSweep);
				}
			}
			FinishOnStop();
		}


		// Runs on the loop thread after its last round. The listening socket goes first, under the
		// mutex that Stop waits with; then waiting requests are answered, pending output gets a
		// bounded time, and connections that remain are closed as they are.
		void FinishOnStop()
		{
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				::close(ListenSocket); // the port is free from here on
				ListenSocket = -1;
				Commands.clear();
			}
			for (const FCommand& Command : LocalCommands) { if (Command.StreamOpen) { Command.StreamOpen->store(false); } }
			LocalCommands.clear();
			ListenerClosed.notify_all();
			// The Ids are copied first, because answering can flush and close a connection, which
			// would break an iteration over the map itself.
			std::vector<uint64_t> Ids;
			for (const auto& [Id, Connection] : Connections) { Ids.push_back(Id); }
			for (const uint64_t Id : Ids)
			{
				const auto Found = Connections.find(Id);
				if (Found != Connections.end()) { AnswerWaitingOnStop(*Found->second); }
			}
			FlushForAWhile();
			while (!Connections.empty()) { Close(*Connections.begin()->second); }
		}

		// Only a request that a handler has in hand gets the 503. In the other phases there is no
		// whole request yet, or its answer is already on the way.
		void AnswerWaitingOnStop(FConnection& Connection)
		{
			if (Connection.Phase == EPhase::Checking || Connection.Phase == EPhase::Serving)
			{
				QueueReply(Connection, Handlers.MakeError(503, "server_stopping", "The server is stopping"), /*bClose=*/true);
				Flush(Connection);
			}
			else if (Connection.Phase == EPhase::Streaming)
			{
				EndStream(Connection);
			}
		}

		// Connections leave the map as their output finishes, since FinishAnswer closes them once
		// bStopRequested is set, and a stream closes after its end. The wait is over early when no
		// connection has bytes left.
		void FlushForAWhile()
		{
			const FClock::time_point End = FClock::now() + StopFlushTime;
			std::vector<epoll_event> Ready(256);
			while (FClock::now() < End && std::any_of(Connections.begin(), Connections.end(), [](const auto& Entry) { return Entry.second->OutBytes > 0; }))
			{
				const int Count = ::epoll_wait(Epoll, Ready.data(), (int)Ready.size(), 50);
				for (int Index = 0; Index < Count; ++Index)
				{
					if (Ready[Index].data.u64 == WakeKey) { TakeWakeSignal(); continue; }
					const auto Found = Connections.find(Ready[Index].data.u64);
					if (Found != Connections.end() && (Ready[Index].events & (EPOLLOUT | EPOLLERR | EPOLLHUP))) { Flush(*Found->second); }
				}
			}
		}

		// ---- connections -----------------------------------------------------------------------------

		void AcceptAll()
		{
			for (;;)
			{
				if (Connections.size() >= MaxConnections && !DropLongestWaiting())
				{
					PauseAccepting(); // every connection is busy with a request; new ones wait in the backlog
					return;
				}
				const int Socket = ::accept4(ListenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
				if (Socket < 0)
				{
					// Both errors concern this one try: a signal came in, or the client gave up
					// before it was accepted.
					if (errno == EINTR || errno == ECONNABORTED) { continue; }
					// Descriptors or memory ran out. Closing a waiting connection can free enough
					// for another try; without one, accepting rests until the next sweep.
					if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
					{
						if (DropLongestWaiting()) { continue; }
						PauseAccepting();
					}
					return;
				}
				int Yes = 1;
				::setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &Yes, sizeof(Yes));
				auto Connection = std::make_unique<FConnection>();
				Connection->Id = NextId++;
				Connection->Socket = Socket;
				const FClock::time_point Now = FClock::now();
				Connection->WaitingSince = Now;
				Connection->Deadline = Now + Limits.IdleTimeout;
				FConnection& Added = *Connection;
				Connections.emplace(Added.Id, MoveTemp(Connection));
				if (!SetEvents(Added, EPOLLIN)) { Close(Added); }
			}
		}

		// The listening socket stays readable while connections wait in its backlog: it is left alone until the
		// next sweep instead of waking the loop again and again.
		void PauseAccepting()
		{
			if (bAcceptPaused) { return; }
			epoll_event Event{};
			Event.data.u64 = ListenKey;
			// An empty event mask silences the listener. The flag is set only if epoll took the
			// change, so it matches what epoll really does.
			bAcceptPaused = ::epoll_ctl(Epoll, EPOLL_CTL_MOD, ListenSocket, &Event) == 0;
		}

		void ResumeAccepting()
		{
			if (!bAcceptPaused) { return; }
			epoll_event Event{};
			Event.events = EPOLLIN;
			Event.data.u64 = ListenKey;
			// If the change fails the flag stays set, and the next sweep tries again.
			bAcceptPaused = ::epoll_ctl(Epoll, EPOLL_CTL_MOD, ListenSocket, &Event) != 0;
		}

		/** Frees a place for a new connection: the one that has waited longest for a request's head goes. */
		bool DropLongestWaiting()
		{
			FConnection* Oldest = nullptr;
			for (const auto& [Id, Connection] : Connections)
			{
				// From Checking on a handler has seen the request, so those connections are
				// spared. WaitingSince is not renewed when a head begins, so a client that
				// trickles its head in keeps ageing from the moment it became idle.
				const bool bWaiting = Connection->Phase == EPhase::Idle || Connection->Phase == EPhase::Head;
				if (bWaiting && (!Oldest || Connection->WaitingSince < Oldest->WaitingSince)) { Oldest = Connection.get(); }
			}
			if (!Oldest) { return false; }
			Close(*Oldest);
			return true;
		}

		void OnReady(uint64_t Id, uint32_t Events)
		{
			const auto Found = Connections.find(Id);
			if (Found == Connections.end()) { return; }
			FConnection& Connection = *Found->second;
			if (Events & EPOLLERR) { Close(Connection); return; }
			if (Connection.bWatchingClient && Connection.Phase == EPhase::Serving && (Events & (EPOLLRDHUP | EPOLLHUP)))
			{
				Close(Connection); // the client left: its awaited answer has nowhere to go
				return;
			}
			// A false result means the connection was destroyed, so nothing below may use it.
			if ((Events & EPOLLOUT) && !Flush(Connection)) { return; }
			// epoll reports EPOLLHUP even for an empty mask, so a connection silenced during
			// Checking or Serving still learns of a full hang-up, and Receive closes it on
			// reaching the end of the input.
			if (Events & (EPOLLIN | EPOLLHUP)) { Receive(Connection); }
		}

		// Makes one successful read at most. The sockets are registered level-triggered, so bytes
		// left behind are reported again on the next turn.
		void Receive(FConnection& Connection)
		{
			if (Connection.Phase == EPhase::Draining || Connection.Phase == EPhase::Streaming)
			{
				DropInput(Connection);
				return;
			}
			const size_t Before = Connection.In.size();
			// Grows the buffer by a full slice, then cuts it back to what came: with 100 bytes
			// held and 500 received, it goes to 65636 and then to 600.
			Connection.In.resize(Before + ReadSlice);
			ssize_t Received;
			do { Received = ::recv(Connection.Socket, Connection.In.data() + Before, ReadSlice, 0); } while (Received < 0 && errno == EINTR);
			Connection.In.resize(Before + (Received > 0 ? (size_t)Received : 0));
			if (Received == 0 || (Received < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
			{
				Close(Connection); // the client left (a request it had not finished is given up)
				return;
			}
			Advance(Connection);
		}

		// Reading goes on so that a client that leaves shows up as a recv of 0; the bytes
		// themselves are thrown away. The byte limit holds for Draining only, not for an open
		// stream.
		void DropInput(FConnection& Connection)
		{
			char Discard[16384];
			const ssize_t Received = ::recv(Connection.Socket, Discard, sizeof(Discard), 0);
			if (Received == 0 || (Received < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
			{
				Close(Connection);
				return;
			}
			Connection.Drained += Received > 0 ? (size_t)Received : 0;
			if (Connection.Phase == EPhase::Draining && Connection.Drained > DrainMaxBytes) { Close(Connection); }
		}

		/** Moves a request forward with the bytes that are in. */
		void Advance(FConnection& Connection)
		{
			// If In holds nothing but line ends, the search gives npos, which min turns into the
			// full length: everything is erased and the connection stays Idle.
			if (Connection.Phase == EPhase::Idle)
			{
				// Blank lines between requests are ignored, as some clients send one after a body.
				Connection.In.erase(0, std::min(Connection.In.find_first_not_of("\r\n"), Connection.In.size()));
				if (Connection.In.empty()) { return; }
				BeginRequest(Connection);
			}
			if (Connection.Phase == EPhase::Head)
			{
				ReadHead(Connection);
			}
			if (Connection.Phase == EPhase::Body && Connection.In.size() >= Connection.Head.ContentLength)
			{
				ServeRequest(Connection);
			}
		}

		// Starts the request's clock at its first byte. RequestDeadline covers head and body
		// together, but not the time the check of the head takes.
		void BeginRequest(FConnection& Connection)
		{
			Connection.Phase = EPhase::Head;
			++Connection.Request;
			Connection.Deadline = FClock::now() + Limits.RequestDeadline;
			Connection.HeadScanned = 0;
			Connection.HeadLines = 0;
			Connection.bCloseAfterWrite = false;
			Connection.bDrainAfterWrite = false;
		}

		/** Looks for the empty line that ends the head, counting its bytes and lines against the limits. */
		void ReadHead(FConnection& Connection)
		{
			const std::string& In = Connection.In;
			size_t End = std::string::npos;
			for (size_t At = Connection.HeadScanned; At < In.size(); ++At)
			{
				if (In[At] != '\n') { continue; }
				// Each line end counts, those of the request line and of the closing empty line
				// too: a request line with two headers makes 4.
				++Connection.HeadLines;
				// Looks back from the line feed, into bytes of earlier reads if need be, so an end
				// that was split between two reads is still found.
				if (At >= 3 && In.compare(At - 3, 4, "\r\n\r\n") == 0) { End = At + 1; break; }
			}
			// Counts up to the end of the head only, so body bytes that came in the same read do
			// not use up the head's limit.
			Connection.HeadScanned = End == std::string::npos ? In.size() : End;
			if (Connection.HeadScanned > Limits.MaxHeaderBytes || Connection.HeadLines > Limits.MaxHeaderLines)
			{
				RefuseUnread(Connection, HttpWire::FRefusal{ 400, "headers_too_large", "Request headers are limited to 64 KiB and 100 lines" });
				return;
			}
			if (End == std::string::npos) { return; }

			const std::optional<HttpWire::FRefusal> Refusal = HttpWire::ParseRequestHead(std::string_view(In.data(), End), Limits.MaxBodyBytes, Connection.Head);
			Connection.In.erase(0, End);
			if (Refusal)
			{
				RefuseUnread(Connection, *Refusal);
				return;
			}
			Connection.Phase = EPhase::Checking;
			// The time of the check is not charged to the client. With a deadline of 30 seconds
			// and a head that took 2, the body still gets 28, however long the verdict takes.
			Connection.DeadlineLeft = Connection.Deadline - FClock::now();
			SetEvents(Connection, 0); // nothing more is read until the head is accepted
			// A handler may decide at once. Post then parks the verdict for RunLocalCommands, so
			// the connection is still in Checking when this call returns.
			Handlers.CheckHead(Connection.Head, FHttpHeadVerdict(AddressOf(Connection)));
		}

		void OnAccepted(FConnection& Connection)
		{
			Connection.Phase = EPhase::Body;
			Connection.Deadline = FClock::now() + Connection.DeadlineLeft;
			if (Connection.Head.ContentLength > 0 && HttpWire::ExpectsContinue(Connection.Head))
			{
				// A slow client can leave this unsent until the body is in, which is why
				// ServeRequest keeps EPOLLOUT while OutBytes is not 0.
				QueueBytes(Connection, "HTTP/1.1 100 Continue\r\n\r\n");
			}
			if (!SetEvents(Connection, EPOLLIN)) { Close(Connection); return; }
			// The whole body may have arrived together with the head, and then no further event
			// would announce it.
			Advance(Connection);
			if (Connections.count(Connection.Id) && Connection.OutBytes > 0) { Flush(Connection); }
		}

		void ServeRequest(FConnection& Connection)
		{
			// Takes exactly ContentLength bytes, so a request sent ahead stays in the buffer for
			// Advance.
			std::string Body = Connection.In.substr(0, Connection.Head.ContentLength);
			Connection.In.erase(0, Connection.Head.ContentLength);
			Connection.Phase = EPhase::Serving;
			// Pipelined requests wait in the buffer (and the socket) until this one is answered.
			SetEvents(Connection, Connection.OutBytes > 0 ? (uint32_t)EPOLLOUT : 0u);
			FHttpRequestHead Head = MoveTemp(Connection.Head);
			Connection.Head = FHttpRequestHead();
			// QueueReply can add a reason to close but does not take this one back; the next
			// BeginRequest clears it.
			Connection.bCloseAfterWrite = HttpWire::WantsToClose(Head);
			Connection.bWatchingClient = false;
			Handlers.Serve(MoveTemp(Head), MoveTemp(Body), FHttpResponder(AddressOf(Connection), Connection.Liveness));
		}

		/** Answers a request whose body (or rest of head) stays unread; the connection closes after the answer. */
		void RefuseUnread(FConnection& Connection, const HttpWire::FRefusal& Refusal)
		{
			QueueReply(Connection, Handlers.MakeError(Refusal.Status, Refusal.ErrorCode.c_str(), Refusal.Message.c_str()), /*bClose=*/true);
			// Has to be set before Flush, which may send everything at once and go straight on to
			// FinishAnswer, where the flag is read.
			Connection.bDrainAfterWrite = true;
			Flush(Connection);
		}

		FHttpRequestAddress AddressOf(const FConnection& Connection)
		{
			return FHttpRequestAddress{ weak_from_this(), Connection.Id, Connection.Request };
		}

		// ---- answers ---------------------------------------------------------------------------------

		/** Once the request is answered, a client that half-closes may still read the answer. */
		void StopWatchingClient(FConnection& Connection)
		{
			if (!Connection.bWatchingClient) { return; }
			Connection.bWatchingClient = false;
			SetEvents(Connection, Connection.Events & ~(uint32_t)EPOLLRDHUP);
		}

		void QueueReply(FConnection& Connection, FHttpReply&& Reply, bool bClose)
		{
			StopWatchingClient(Connection);
			// Settled before the head is written, because the head tells the client whether the
			// connection will close.
			Connection.bCloseAfterWrite = Connection.bCloseAfterWrite || bClose;
			Connection.Phase = EPhase::Writing;
			QueueBytes(Connection, HttpWire::WriteResponseHead(Reply.Status, Reply.Headers, (uint64_t)Reply.Body.size(), Connection.bCloseAfterWrite));
			// HTTP gives these statuses no body; on a connection kept open the client would take
			// the bytes for the start of the next answer.
			const bool bNeverABody = Reply.Status < 200 || Reply.Status == 204 || Reply.Status == 304;
			// An empty piece must stay out of the queue, as Flush takes a send of 0 bytes for a
			// failure and closes the connection.
			if (!Reply.Body.empty() && !bNeverABody) { QueueBytes(Connection, MoveTemp(Reply.Body)); }
		}

		void QueueBytes(FConnection& Connection, std::string&& Bytes)
		{
			if (Connection.OutBytes == 0) { Connection.LastWrite = FClock::now(); }
			Connection.OutBytes += Bytes.size();
			Connection.Out.push_back(MoveTemp(Bytes));
		}

		/** Sends what the socket takes; false when the connection was closed. */
		bool Flush(FConnection& Connection)
		{
			while (!Connection.Out.empty())
			{
				const std::string& Front = Connection.Out.front();
				// MSG_NOSIGNAL turns a vanished client into an error code; without it SIGPIPE
				// would by default end the process.
				const ssize_t Sent = ::send(Connection.Socket, Front.data() + Connection.OutOffset, Front.size() - Connection.OutOffset, MSG_NOSIGNAL);
				if (Sent < 0 && errno == EINTR) { continue; }
				if (Sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
				{
					// The socket is full, so EPOLLOUT reports when there is room again. EPOLLIN
					// stays if it was on, so that a body is still read while "100 Continue" waits.
					// If epoll refuses the change, the comma expression closes the connection and
					// yields false.
					return SetEvents(Connection, (Connection.Events & EPOLLIN) | EPOLLOUT) || (Close(Connection), false);
				}
				if (Sent <= 0) { Close(Connection); return false; }
				Connection.LastWrite = FClock::now();
				Connection.OutOffset += (size_t)Sent;
				Connection.OutBytes -= (size_t)Sent;
				if (Connection.OutOffset == Front.size())
				{
					Connection.Out.pop_front();
					Connection.OutOffset = 0;
				}
			}
			return OnAllSent(Connection);
		}

		// Chooses by phase what the connection waits for once its queue is empty; false again
		// means that it was closed.
		bool OnAllSent(FConnection& Connection)
		{
			switch (Connection.Phase)
			{
			case EPhase::Writing: return FinishAnswer(Connection);
			case EPhase::Streaming:
				if (!Connection.StreamOpen) { Close(Connection); return false; } // the stream's end went out
				return SetEvents(Connection, EPOLLIN) || (Close(Connection), false);
			case EPhase::Body: return SetEvents(Connection, EPOLLIN) || (Close(Connection), false); // "100 Continue" went out
			// Serving ends up here when "100 Continue" went out after the body was already in; it
			// goes on waiting for its answer.
			default: return SetEvents(Connection, Connection.Events & ~EPOLLOUT) || (Close(Connection), false);
			}
		}

		bool FinishAnswer(FConnection& Connection)
		{
			// Ending only the sending side shows the client the end of its answer while the rest
			// of its input is still taken in. The drain ends when the client closes, at the
			// deadline or at the byte limit.
			if (Connection.bDrainAfterWrite)
			{
				::shutdown(Connection.Socket, SHUT_WR);
				Connection.Phase = EPhase::Draining;
				Connection.Deadline = FClock::now() + DrainTime;
				Connection.In.clear();
				return SetEvents(Connection, EPOLLIN) || (Close(Connection), false);
			}
			// During a stop even connections that would be kept alive are closed, which lets
			// FlushForAWhile finish early.
			if (Connection.bCloseAfterWrite || bStopRequested)
			{
				Close(Connection);
				return false;
			}
			Connection.Phase = EPhase::Idle;
			const FClock::time_point Now = FClock::now();
			Connection.WaitingSince = Now;
			Connection.Deadline = Now + Limits.IdleTimeout;
			if (!SetEvents(Connection, EPOLLIN)) { Close(Connection); return false; }
			// Copied beforehand, because Advance can refuse the next request and close the
			// connection.
			const uint64_t Id = Connection.Id;
			Advance(Connection); // a request sent right behind the last one
			return Connections.count(Id) > 0;
		}

		void OpenStream(FConnection& Connection, FCommand& Command)
		{
			StopWatchingClient(Connection);
			Connection.Phase = EPhase::Streaming;
			Connection.StreamOpen = Command.StreamOpen;
			Connection.Heartbeat = MoveTemp(Command.Bytes);
			Connection.HeartbeatInterval = Command.HeartbeatInterval;
			Connection.LastStreamOutput = FClock::now();
			// The length of a stream is unknown, so its body goes out in chunks and the connection
			// ends with it.
			QueueBytes(Connection, HttpWire::WriteResponseHead(Command.Reply.Status, Command.Reply.Headers, std::nullopt, /*bClose=*/true));
			// An empty chunk would end the body right at the start. SendOnStream leaves out empty
			// bytes for the same reason.
			if (!Command.Reply.Body.empty()) { QueueBytes(Connection, HttpWire::WriteChunk(Command.Reply.Body)); }
			Flush(Connection);
		}

		void SendOnStream(FConnection& Connection, const std::string& Bytes)
		{
			if (Connection.Phase != EPhase::Streaming || !Connection.StreamOpen || Bytes.empty()) { return; }
			// Counts unsent bytes plus the new piece, without its chunk framing: at a limit of
			// 1000 with 900 unsent, a piece of 100 is taken and one of 101 closes the connection.
			if (Connection.OutBytes + Bytes.size() > Limits.MaxStreamBacklogBytes)
			{
				Close(Connection); // the page stopped reading; its event source connects again when it can
				return;
			}
			// Heartbeats and data both count as output, so a heartbeat is sent only after a full
			// interval of silence.
			Connection.LastStreamOutput = FClock::now();
			QueueBytes(Connection, HttpWire::WriteChunk(Bytes));
			Flush(Connection);
		}

		void EndStream(FConnection& Connection)
		{
			if (!Connection.StreamOpen) { return; }
			Connection.StreamOpen->store(false);
			// Has to come before Flush: OnAllSent reads the null pointer as a finished stream and
			// closes the connection.
			Connection.StreamOpen.reset();
			QueueBytes(Connection, HttpWire::WriteChunk(std::string_view()));
			Flush(Connection);
		}

		// ---- commands from other threads -------------------------------------------------------------

		void TakeWakeSignal()
		{
			// One read takes the whole count and sets it back to 0, so several posts may cost a
			// single wake-up.
			uint64_t Count = 0;
			while (::read(Wake, &Count, sizeof(Count)) < 0 && errno == EINTR) {}
		}

		void RunCommands()
		{
			// The signal is taken before the commands. The other way round, a command posted
			// between the two steps would lose its signal and lie there until the next post.
			TakeWakeSignal();
			std::vector<FCommand> Taken;
			{
				std::lock_guard<std::mutex> Lock(Mutex);
				// The swap keeps the lock short: commands run outside it, and other threads can
				// post meanwhile.
				Taken.swap(Commands);
			}
			for (FCommand& Command : Taken) { RunCommand(Command); }
		}

		void RunLocalCommands()
		{
			while (!LocalCommands.empty())
			{
				// Taken off the queue before it runs, as it may call a handler that appends
				// another. An Accept can thus lead to a Serve and its Reply within this one loop,
				// without nested calls.
				FCommand Command = MoveTemp(LocalCommands.front());
				LocalCommands.pop_front();
				RunCommand(Command);
			}
		}

		void RunCommand(FCommand& Command)
		{
			const auto Found = Connections.find(Command.Connection);
			FConnection* Connection = Found == Connections.end() ? nullptr : Found->second.get();
			// A differing number belongs to an earlier request on a connection that was kept
			// alive. A second answer to the same request gets past this test and is stopped by the
			// phase checks below.
			if (!Connection || Connection->Request != Command.Request)
			{
				if (Command.StreamOpen) { Command.StreamOpen->store(false); }
				return; // the client left, or this request was already answered
			}
			switch (Command.Kind)
			{
			case ECommand::Accept:
				if (Connection->Phase == EPhase::Checking) { OnAccepted(*Connection); }
				break;
			case ECommand::Refuse:
				if (Connection->Phase == EPhase::Checking)
				{
					QueueReply(*Connection, MoveTemp(Command.Reply), /*bClose=*/true);
					Connection->bDrainAfterWrite = true;
					Flush(*Connection);
				}
				break;
			case ECommand::Reply:
				if (Connection->Phase == EPhase::Serving)
				{
					QueueReply(*Connection, MoveTemp(Command.Reply), /*bClose=*/false);
					Flush(*Connection);
				}
				break;
			case ECommand::OpenStream:
				if (Connection->Phase == EPhase::Serving) { OpenStream(*Connection, Command); }
				else { Command.StreamOpen->store(false); }
				break;
			case ECommand::StreamData:
				SendOnStream(*Connection, Command.Bytes);
				break;
			case ECommand::CloseStream:
				if (Connection->Phase == EPhase::Streaming) { EndStream(*Connection); }
				break;
			case ECommand::WatchClient:
				if (Connection->Phase == EPhase::Serving)
				{
					Connection->bWatchingClient = true;
					// EPOLLRDHUP also reports a client that has shut down only its sending side,
					// so while it is watched that counts as leaving.
					if (!SetEvents(*Connection, Connection->Events | EPOLLRDHUP)) { Close(*Connection); }
				}
				break;
			}
		}

		// ---- time ------------------------------------------------------------------------------------

		void Sweep(FClock::time_point Now)
		{
			ResumeAccepting();
			// Ids are gathered first because acting on them can close connections. An Id lands in
			// one list at most, and acting on it closes no other connection, so at() finds each of
			// them.
			std::vector<uint64_t> Overdue, DueHeartbeat;
			for (const auto& [Id, Connection] : Connections)
			{
				if (IsOverdue(*Connection, Now)) { Overdue.push_back(Id); }
				else if (IsDueHeartbeat(*Connection, Now)) { DueHeartbeat.push_back(Id); }
			}
			for (const uint64_t Id : Overdue)
			{
				FConnection& Connection = *Connections.at(Id);
				if (Connection.Phase == EPhase::Head || Connection.Phase == EPhase::Body)
				{
					RefuseUnread(Connection, HttpWire::FRefusal{ 408, "request_incomplete", "The request did not arrive whole in time" });
				}
				else
				{
					Close(Connection);
				}
			}
			for (const uint64_t Id : DueHeartbeat)
			{
				FConnection& Connection = *Connections.at(Id);
				SendOnStream(Connection, Connection.Heartbeat);
			}
		}

		bool IsDueHeartbeat(const FConnection& Connection, FClock::time_point Now) const
		{
			return Connection.Phase == EPhase::Streaming && Connection.StreamOpen && Connection.HeartbeatInterval.count() > 0
				&& Now - Connection.LastStreamOutput >= Connection.HeartbeatInterval;
		}

		bool IsOverdue(const FConnection& Connection, FClock::time_point Now) const
		{
			const bool bStalledWriting = Connection.OutBytes > 0 && Now - Connection.LastWrite > Limits.WriteTimeout;
			switch (Connection.Phase)
			{
			case EPhase::Idle:
			case EPhase::Head:
			case EPhase::Body:
			case EPhase::Draining:
				return Now > Connection.Deadline || bStalledWriting;
			case EPhase::Writing:
			case EPhase::Streaming:
				return bStalledWriting;
			default:
				return false; // the server's own time
			}
		}

		// ---- descriptors -----------------------------------------------------------------------------

		bool Watch(int Socket, uint32_t Events)
		{
			// Registers one of the server's own two descriptors; connections go through SetEvents,
			// which uses their Id as the key.
			epoll_event Event{};
			Event.events = Events;
			Event.data.u64 = Socket == ListenSocket ? ListenKey : WakeKey;
			return ::epoll_ctl(Epoll, EPOLL_CTL_ADD, Socket, &Event) == 0;
		}

		/** What the loop waits for on a connection; with none it stays registered, silent. */
		bool SetEvents(FConnection& Connection, uint32_t Events)
		{
			if (Connection.bRegistered && Connection.Events == Events) { return true; }
			epoll_event Event{};
			Event.events = Events;
			Event.data.u64 = Connection.Id;
			if (::epoll_ctl(Epoll, Connection.bRegistered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, Connection.Socket, &Event) != 0) { return false; }
			Connection.bRegistered = true;
			Connection.Events = Events;
			return true;
		}

		// Erasing the map entry destroys the FConnection together with its Liveness reference.
		// Callers have to return, or report false, without touching the connection again.
		void Close(FConnection& Connection)
		{
			if (Connection.StreamOpen) { Connection.StreamOpen->store(false); }
			::epoll_ctl(Epoll, EPOLL_CTL_DEL, Connection.Socket, nullptr);
			::close(Connection.Socket);
			Connections.erase(Connection.Id);
		}

		void Signal()
		{
			const uint64_t One = 1;
			while (::write(Wake, &One, sizeof(One)) < 0 && errno == EINTR) {}
		}

		void CloseDescriptors()
		{
			for (int* Descriptor : { &ListenSocket, &Epoll, &Wake })
			{
				if (*Descriptor >= 0) { ::close(*Descriptor); }
				*Descriptor = -1;
			}
		}

		// The two keys share epoll's data field with connection Ids, which count up from 1 and so
		// keep well away from the top of the range.
		static constexpr uint64_t ListenKey = ~0ull;
		static constexpr uint64_t WakeKey = ~0ull - 1;

		const FHttpServerLimits Limits;
		// Called on the loop thread, so a handler that takes long holds up all connections. Longer
		// work belongs on another thread, which answers through the handle it was given.
		const FLoopbackHttpServer::FHandlers Handlers;
		const size_t MaxConnections;

		int ListenSocket = -1;
		int Epoll = -1;
		int Wake = -1;
		uint16_t BoundPort = 0;
		std::thread Loop;

		// Loop thread only.
		std::unordered_map<uint64_t, std::unique_ptr<FConnection>> Connections;
		uint64_t NextId = 1;
		bool bAcceptPaused = false;
		std::deque<FCommand> LocalCommands;
		std::atomic<std::thread::id> LoopThread;

		std::mutex Mutex;
		std::condition_variable ListenerClosed;
		std::vector<FCommand> Commands;
		std::atomic<bool> bStopRequested{ false };
		std::atomic<bool> bStopped{ false };
	};

	// ---- handles for other threads -------------------------------------------------------------------

	namespace
	{
		// Fills in the target and holds the server alive for the length of the call. With the
		// server gone, a stream just asked for is marked closed at once, and other commands vanish
		// without a trace.
		void PostTo(const FHttpRequestAddress& Address, FCommand&& Command)
		{
			Command.Connection = Address.Connection;
			Command.Request = Address.Request;
			if (const std::shared_ptr<FHttpServerCore> Core = Address.Core.lock()) { Core->Post(MoveTemp(Command)); }
			else if (Command.StreamOpen) { Command.StreamOpen->store(false); }
		}
	}

	void FHttpHeadVerdict::Accept() const { PostTo(Address, MakeCommand(ECommand::Accept)); }

	void FHttpHeadVerdict::Refuse(FHttpReply&& Reply) const { PostTo(Address, MakeCommand(ECommand::Refuse, MoveTemp(Reply))); }

	void FHttpResponder::Reply(FHttpReply&& Reply) const { PostTo(Address, MakeCommand(ECommand::Reply, MoveTemp(Reply))); }

	// The handle comes back before the loop has opened the stream, so the flag starts as true and
	// turns false if the loop finds the request gone. Data sent next from the same thread passes
	// through the same queue and therefore runs after the opening.
	std::shared_ptr<FHttpEventStream> FHttpResponder::ReplyWithStream(FHttpReply&& Head, std::string Heartbeat, std::chrono::milliseconds HeartbeatInterval) const
	{
		auto Open = std::make_shared<std::atomic<bool>>(true);
		FCommand Command = MakeCommand(ECommand::OpenStream, MoveTemp(Head), MoveTemp(Heartbeat));
		Command.HeartbeatInterval = HeartbeatInterval;
		Command.StreamOpen = Open;
		PostTo(Address, MoveTemp(Command));
		return std::make_shared<FHttpEventStream>(Address, Open);
	}

	void FHttpResponder::WatchForClientLeaving() const { PostTo(Address, MakeCommand(ECommand::WatchClient)); }

	// Looks at the server's side: true once the core is destroyed or Stop has joined the loop.
	bool FHttpResponder::IsAbandoned() const
	{
		const std::shared_ptr<FHttpServerCore> Core = Address.Core.lock();
		return !Core || Core->IsStopped();
	}

	// The bytes are only queued here, so a true result does not say that they reached the client.
	bool FHttpEventStream::Send(std::string Bytes) const
	{
		if (!IsOpen()) { return false; }
		PostTo(Address, MakeCommand(ECommand::StreamData, FHttpReply(), MoveTemp(Bytes)));
		return IsOpen();
	}

	// Asks the loop to end the stream; data sent before from the same thread still goes out ahead
	// of the end.
	void FHttpEventStream::Close() const
	{
		if (IsOpen()) { PostTo(Address, MakeCommand(ECommand::CloseStream)); }
	}

	// ---- the server ----------------------------------------------------------------------------------

	FLoopbackHttpServer::FLoopbackHttpServer(const FHttpServerLimits& Limits, FHandlers Handlers)
		: Core(std::make_shared<FHttpServerCore>(Limits, MoveTemp(Handlers)))
	{
	}

	// A std::thread that is still joinable must not be destroyed, so the loop is stopped here even
	// if the owner never called Stop.
	FLoopbackHttpServer::~FLoopbackHttpServer() { Stop(); }

	bool FLoopbackHttpServer::Bind(uint16_t Port) { return Core->Bind(Port); }

	uint16_t FLoopbackHttpServer::GetPort() const { return Core->GetPort(); }

	void FLoopbackHttpServer::Start() { Core->Start(); }

	void FLoopbackHttpServer::Stop() { Core->Stop(); }
}
