// read_source: C++ and C# sources of the project, the engine and the plugins, found by name, outlined or read raw,
// each path judged against the source roots with its links resolved.
#include "Assets/OrvaneAIAssetTools.h"

#include "Assets/OrvaneAIAssetToolsShared.h"
#include "Module/OrvaneAIModule.h"
#include "Common/OrvaneAIPrivateFiles.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"
#include "HAL/FileManager.h"
#include "Interfaces/IPluginManager.h"
#include "HttpServerRequest.h"
#include "Misc/FileHelper.h"
#include "Misc/Paths.h"

#include <climits>
#include <cstdlib>
#include <string>

using OrvaneAIAssetToolsShared::ReadClampedCount;
using OrvaneAIAssetToolsShared::ReadString;

namespace
{
	// Copies the bytes into a std::string because the converter's buffer ends with this function.
	std::string ToUtf8(const FString& Text)
	{
		const FTCHARToUTF8 Converted(*Text);
		return std::string(Converted.Get(), Converted.Length());
	}

	/** The path with every link and "." or ".." resolved, or empty when it does not exist. */
	FString CanonicalPath(const FString& Path)
	{
		// realpath writes up to PATH_MAX bytes here, terminator included. It fails on a path that
		// does not exist, and RealPathOf uses that failure to find how much of a path is real.
		char Resolved[PATH_MAX];
		if (!::realpath(ToUtf8(Path).c_str(), Resolved)) { return FString(); }
		return FString(UTF8_TO_TCHAR(Resolved));
	}
}

namespace ReadSourceHelpers
{
	// One reflected declaration found by ExtractOutline. Kind is one of "class", "struct", "enum",
	// "function", "property" or "delegate", and FormatOutline groups by these exact words, so a
	// new kind needs a section there to be listed.
	struct FOutlineEntry
	{
		// The macro's line counted from 1, matching the numbers that raw mode prints.
		int32 Line = 0;
		FString DocComment;
		FString Macro;
		FString Declaration;
		FString Kind;
	};

	// The folder getters may return relative paths. RealRoots makes them full before resolving
	// links, and ResolvePath does the same for its candidates through RealPathOf.
	FString GetProjectSourceDir() { return FPaths::Combine(FPaths::ProjectDir(), TEXT("Source")); }
	FString GetEngineSourceDir() { return FPaths::Combine(FPaths::EngineDir(), TEXT("Source")); }
	FString GetEnginePluginsDir() { return FPaths::Combine(FPaths::EngineDir(), TEXT("Plugins")); }
	FString GetProjectPluginsDir() { return FPaths::Combine(FPaths::ProjectDir(), TEXT("Plugins")); }

	// Ignores case, so "A.H" passes and "A.hpp" does not. Generated headers pass too, since they
	// end in ".h"; AnswerFind leaves those out of its listing by itself.
	bool HasAllowedExtension(const FString& Path)
	{
		static const TArray<FString> Extensions = { TEXT(".h"), TEXT(".cpp"), TEXT(".inl"), TEXT(".cs") };
		for (const FString& Extension : Extensions)
		{
			if (Path.EndsWith(Extension, ESearchCase::IgnoreCase)) { return true; }
		}
		return false;
	}

	/**
	 * The path with "." and ".." collapsed, then every link resolved as far as the path exists, the rest appended
	 * as written: the same whether the file exists or not, so scope is judged before existence is looked at.
	 */
	FString RealPathOf(const FString& Path)
	{
		// The path must be absolute first, because realpath would resolve a relative one against
		// the process's working directory.
		FString Existing = FPaths::ConvertRelativePathToFull(Path);
		// Collapsing fails when ".." climbs above the top of the path. The empty result is then
		// refused by IsRealPathInScope.
		if (!FPaths::CollapseRelativeDirectories(Existing)) { return FString(); }
		FString Rest;
		// Peels names off the end until the remainder exists. For "/p/Source/New/A.h" where only
		// "/p/Source" exists, Rest grows to "A.h", then "New/A.h", and the result is the real path
		// of "/p/Source" with "New/A.h" appended.
		while (!Existing.IsEmpty())
		{
			const FString Real = CanonicalPath(Existing);
			if (!Real.IsEmpty()) { return Rest.IsEmpty() ? Real : FPaths::Combine(Real, Rest); }
			const FString Leaf = FPaths::GetCleanFilename(Existing);
			Rest = Rest.IsEmpty() ? Leaf : FPaths::Combine(Leaf, Rest);
			const FString Parent = FPaths::GetPath(Existing);
			// A path that is its own parent cannot get shorter, so without this stop the loop
			// would not end.
			if (Parent == Existing) { break; }
			Existing = Parent;
		}
		return FString();
	}

	/**
	 * The source roots with their links resolved. This plugin's own sources are a root of their own: where the
	 * project's plugin folder is a link (the plugin served from its build), they lie outside the project's Plugins.
	 */
	TArray<FString> RealRoots()
	{
		TArray<FString> Roots = { GetProjectSourceDir(), GetEngineSourceDir(), GetEnginePluginsDir(), GetProjectPluginsDir() };
		if (const TSharedPtr<IPlugin> Plugin = IPluginManager::Get().FindPlugin(TEXT("OrvaneAI"))) { Roots.Add(FPaths::Combine(Plugin->GetBaseDir(), TEXT("Source"))); }
		TArray<FString> Real;
		for (const FString& Root : Roots)
		{
			// A root that does not exist resolves to an empty string and is left out, as in a
			// project without a Source folder.
			const FString RealRoot = CanonicalPath(FPaths::ConvertRelativePathToFull(Root));
			// The closing slash makes the prefix test stop at a folder boundary. Without it
			// "/p/Source" would also admit "/p/SourceOld/A.h".
			if (!RealRoot.IsEmpty()) { Real.Add(RealRoot.EndsWith(TEXT("/")) ? RealRoot : RealRoot + TEXT("/")); }
		}
		return Real;
	}

	/**
	 * Both the path and the roots are compared with their links resolved, so a link inside a root that points
	 * elsewhere (or a root reached through a link) cannot widen what is readable. The comparison keeps case:
	 * on a case-sensitive file system "source/" next to "Source/" is a different folder.
	 */
	bool IsRealPathInScope(const FString& RealPath, const TArray<FString>& Roots)
	{
		// An empty path means RealPathOf could not resolve it, and that counts as outside.
		return !RealPath.IsEmpty() && Roots.ContainsByPredicate([&RealPath](const FString& Root) { return RealPath.StartsWith(Root, ESearchCase::CaseSensitive); });
	}

	// Takes the resolved path, so the extension tested is that of the link's target: a link "A.h"
	// leading to "notes.txt" is refused. FileExists is false for a folder.
	bool IsReadableSource(const FString& RealPath) { return HasAllowedExtension(RealPath) && FPaths::FileExists(RealPath); }

	// HandleReadSource turns OutOfScope into ACCESS_DENIED and NotFound into FILE_NOT_FOUND.
	enum class EResolve { Found, OutOfScope, NotFound };

	/** A path is judged by scope first: whether a file exists is looked at only inside the source roots. */
	struct FResolvedSource
	{
		EResolve Outcome = EResolve::NotFound;
		FString FullPath; // as asked, for the answer
		FString RealPath; // what was checked, and what is read
	};

	// Builds the candidate paths, then takes the first one that lies in a root and is a readable
	// source. The outcome is OutOfScope only if no candidate lies in a root; a single one inside
	// turns it into NotFound. An empty name is NotFound at once.
	FResolvedSource ResolvePath(const FString& File, const FString& Scope)
	{
		FResolvedSource Resolved;
		if (File.IsEmpty()) { return Resolved; }
		TArray<FString> Candidates;
		// An absolute path ignores Scope and is held only to the source roots.
		if (!FPaths::IsRelative(File)) { Candidates.Add(File); }
		else
		{
			// An empty scope tries all six folders in the order below, so a project file wins over
			// an engine file of the same relative name.
			const bool bAll = Scope.IsEmpty();
			TArray<FString> Folders;
			// Two bases let a caller write either "Game/A.h" or "Source/Game/A.h". The wider base
			// opens nothing more, since the result must still lie in a source root.
			if (bAll || Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase)) { Folders.Append({ GetProjectSourceDir(), FPaths::ProjectDir() }); }
			if (bAll || Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase)) { Folders.Append({ GetEngineSourceDir(), FPaths::EngineDir() }); }
			if (bAll || Scope.Equals(TEXT("plugins"), ESearchCase::IgnoreCase)) { Folders.Append({ GetEnginePluginsDir(), GetProjectPluginsDir() }); }
			for (const FString& Folder : Folders) { Candidates.Add(FPaths::Combine(Folder, File)); }
		}
		const TArray<FString> Roots = RealRoots();
		// Holds until some candidate proves to lie in a root. A relative name with an unknown
		// scope has no candidates and keeps this outcome.
		Resolved.Outcome = EResolve::OutOfScope;
		for (const FString& Candidate : Candidates)
		{
			const FString Real = RealPathOf(Candidate);
			if (!IsRealPathInScope(Real, Roots)) { continue; }
			Resolved.Outcome = EResolve::NotFound;
			if (IsReadableSource(Real))
			{
				// Carries both spellings: the handler reads RealPath, which was checked, and shows
				// FullPath to the caller.
				Resolved = { EResolve::Found, FPaths::ConvertRelativePathToFull(Candidate), Real };
				return Resolved;
			}
		}
		return Resolved;
	}

	FString Trimmed(const FString& Line) { return Line.TrimStartAndEnd(); }

	bool BeginsWith(const FString& Line, const TCHAR* Prefix) { return Line.StartsWith(Prefix, ESearchCase::IgnoreCase); }

	/** Lines from Start joined by spaces, up to MaxLines, stopping at a ';' line end or an opened brace. */
	FString CollectSignature(const TArray<FString>& Lines, int32 Start, int32 MaxLines)
	{
		FString Result;
		// Counts braces over all the lines joined so far, so a body opened on a later line also
		// ends the signature.
		int32 Braces = 0;
		for (int32 Index = Start; Index < Lines.Num() && Index < Start + MaxLines; ++Index)
		{
			const FString Line = Trimmed(Lines[Index]);
			if (!Result.IsEmpty()) { Result += TEXT(" "); }
			Result += Line;
			for (const TCHAR Character : Line)
			{
				if (Character == TEXT('{')) { ++Braces; }
				else if (Character == TEXT('}')) { --Braces; }
			}
			if (Line.EndsWith(TEXT(";")) || Braces > 0) { break; }
		}
		// Cuts at the first brace, so "void Tick() {" becomes "void Tick()".
		if (Braces > 0)
		{
			int32 BraceIndex = INDEX_NONE;
			if (Result.FindChar(TEXT('{'), BraceIndex)) { Result = Result.Left(BraceIndex).TrimEnd(); }
		}
		return Result;
	}

	FString FindDocComment(const TArray<FString>& Lines, int32 MacroLine)
	{
		int32 Closing = MacroLine - 1;
		while (Closing >= 0 && Trimmed(Lines[Closing]).IsEmpty()) { --Closing; }
		if (Closing < 0 || !Trimmed(Lines[Closing]).EndsWith(TEXT("*/"))) { return FString(); }
		int32 Opening = Closing;
		while (Opening > 0 && !Trimmed(Lines[Opening]).StartsWith(TEXT("/*"))) { --Opening; }
		FString Comment;
		for (int32 Index = Opening; Index <= Closing; ++Index)
		{
			if (Index > Opening) { Comment += TEXT("\n"); }
			Comment += Lines[Index];
		}
		return Comment;
	}

	// The opening parenthesis is part of the test, so a longer name that only begins with one of
	// these macros is not taken for a type.
	bool IsTypeMacroLine(const FString& Line)
	{
		return BeginsWith(Line, TEXT("UCLASS(")) || BeginsWith(Line, TEXT("USTRUCT(")) || BeginsWith(Line, TEXT("UENUM("));
	}

	/** A second reflection line of the same type (a macro spread over lines), not yet the declaration. */
	bool IsFurtherTypeMacroLine(const FString& Line)
	{
		// A line that names the type is the declaration itself, even if a macro precedes it, so it
		// must not be skipped.
		const bool bNamesType = Line.Contains(TEXT("class "), ESearchCase::IgnoreCase) || Line.Contains(TEXT("struct "), ESearchCase::IgnoreCase)
			|| Line.Contains(TEXT("enum "), ESearchCase::IgnoreCase);
		return !bNamesType && (BeginsWith(Line, TEXT("UCLASS")) || BeginsWith(Line, TEXT("USTRUCT")) || BeginsWith(Line, TEXT("UENUM")));
	}

	// Three lines usually reach past the macro into the declaration. "UCLASS()", "class AFoo :
	// public AActor" and "{" give the Macro "UCLASS() class AFoo : public AActor" and the
	// Declaration "class AFoo : public AActor".
	void FillTypeEntry(const TArray<FString>& Lines, int32 MacroLine, const FString& Line, FOutlineEntry& Entry)
	{
		Entry.Macro = CollectSignature(Lines, MacroLine, 3);
		int32 DeclarationLine = MacroLine + 1;
		while (DeclarationLine < Lines.Num() && IsFurtherTypeMacroLine(Trimmed(Lines[DeclarationLine]))) { ++DeclarationLine; }
		// A macro on the file's last line has nothing below it, and Declaration stays empty.
		if (DeclarationLine < Lines.Num())
		{
			Entry.Declaration = Trimmed(Lines[DeclarationLine]);
			if (Entry.Declaration.RemoveFromEnd(TEXT("{"))) { Entry.Declaration.TrimEndInline(); }
		}
		// The caller has already passed IsTypeMacroLine, so what is neither UCLASS nor USTRUCT
		// must be UENUM.
		Entry.Kind = BeginsWith(Line, TEXT("UCLASS")) ? TEXT("class") : BeginsWith(Line, TEXT("USTRUCT")) ? TEXT("struct") : TEXT("enum");
	}

	/** UFUNCTION / UPROPERTY: the macro (with its continuation lines) and the declaration below it. */
	void FillMemberEntry(const TArray<FString>& Lines, int32 MacroLine, const TCHAR* MacroName, int32 DeclarationLines, FOutlineEntry& Entry)
	{
		// Limits how far below the macro line both searches go, so an unclosed macro cannot
		// swallow the rest of the file.
		constexpr int32 LookAhead = 4;
		Entry.Macro = Trimmed(Lines[MacroLine]);
		if (!Entry.Macro.Contains(TEXT(")")))
		{
			for (int32 Index = MacroLine + 1; Index < Lines.Num() && Index <= MacroLine + LookAhead; ++Index)
			{
				const FString Continuation = Trimmed(Lines[Index]);
				Entry.Macro += TEXT(" ") + Continuation;
				if (Continuation.Contains(TEXT(")"))) { break; }
			}
		}
		int32 DeclarationLine = MacroLine + 1;
		while (DeclarationLine < Lines.Num() && DeclarationLine <= MacroLine + LookAhead)
		{
			const FString Candidate = Trimmed(Lines[DeclarationLine]);
			if (!Candidate.IsEmpty() && !BeginsWith(Candidate, MacroName) && Candidate != TEXT(")")) { break; }
			++DeclarationLine;
		}
		if (DeclarationLine < Lines.Num()) { Entry.Declaration = CollectSignature(Lines, DeclarationLine, DeclarationLines); }
	}

	// Goes through the file once and makes an entry for each line that starts a known macro; other
	// lines are passed over. This is text matching, not parsing, so it depends on the macro
	// opening its line. Entries come out in file order, which AnswerOutline's cut relies on.
	void ExtractOutline(const TArray<FString>& Lines, TArray<FOutlineEntry>& OutEntries, const FString& Query)
	{
		const FString LowerQuery = Query.ToLower();
		for (int32 Index = 0; Index < Lines.Num(); ++Index)
		{
			const FString Line = Trimmed(Lines[Index]);
			FOutlineEntry Entry;
			if (IsTypeMacroLine(Line)) { FillTypeEntry(Lines, Index, Line, Entry); }
			else if (BeginsWith(Line, TEXT("UFUNCTION(")))
			{
				FillMemberEntry(Lines, Index, TEXT("UFUNCTION"), 5, Entry);
				Entry.Kind = TEXT("function");
			}
			else if (BeginsWith(Line, TEXT("UPROPERTY(")))
			{
				FillMemberEntry(Lines, Index, TEXT("UPROPERTY"), 3, Entry);
				Entry.Kind = TEXT("property");
			}
			else if (BeginsWith(Line, TEXT("DECLARE_")) && Line.Contains(TEXT("DELEGATE"), ESearchCase::IgnoreCase))
			{
				// The macro is the whole declaration of a delegate. Storing it twice lets
				// FormatOutline see that both are equal and print it once.
				Entry.Macro = CollectSignature(Lines, Index, 5);
				Entry.Declaration = Entry.Macro;
				Entry.Kind = TEXT("delegate");
			}
			else { continue; }
			Entry.Line = Index + 1;
			Entry.DocComment = FindDocComment(Lines, Index);
			// The query is looked for in the comment, macro and declaration together, so a word
			// found only in the doc comment also keeps the entry.
			if (!LowerQuery.IsEmpty() && !(Entry.DocComment + Entry.Macro + Entry.Declaration).ToLower().Contains(LowerQuery)) { continue; }
			OutEntries.Add(MoveTemp(Entry));
		}
	}

	// Separates types from members: FormatOutline takes its title from the first type and leaves
	// types out of its match count.
	bool IsTypeKind(const FString& Kind)
	{
		return Kind.Equals(TEXT("class"), ESearchCase::IgnoreCase) || Kind.Equals(TEXT("struct"), ESearchCase::IgnoreCase)
			|| Kind.Equals(TEXT("enum"), ESearchCase::IgnoreCase);
	}

	// Writes a title with the file's name and line count, then one section for each kind that has
	// entries. Classes and structs have no section; only the first type left in Entries shows,
	// through its declaration in the title.
	FString FormatOutline(const TArray<FOutlineEntry>& Entries, const FString& FilePath, int32 LineCount, const FString& Query)
	{
		FString Text = FString::Printf(TEXT("// %s (%d lines)\n"), *FPaths::GetCleanFilename(FilePath), LineCount);
		if (const FOutlineEntry* FirstType = Entries.FindByPredicate([](const FOutlineEntry& Entry) { return IsTypeKind(Entry.Kind); }))
		{
			Text += FString::Printf(TEXT("// %s\n"), *FirstType->Declaration);
		}
		if (!Query.IsEmpty())
		{
			const int32 Members = Entries.FilterByPredicate([](const FOutlineEntry& Entry) { return !IsTypeKind(Entry.Kind); }).Num();
			Text += FString::Printf(TEXT("// Filtered by \"%s\" (%d matches)\n"), *Query, Members);
		}
		// The second value of each pair must equal a Kind set by ExtractOutline. The order here is
		// the order of the printed sections.
		const TPair<const TCHAR*, const TCHAR*> Sections[] = {
			{ TEXT("PROPERTIES"), TEXT("property") }, { TEXT("FUNCTIONS"), TEXT("function") }, { TEXT("DELEGATES"), TEXT("delegate") }, { TEXT("ENUMS"), TEXT("enum") } };
		for (const TPair<const TCHAR*, const TCHAR*>& Section : Sections)
		{
			const TArray<FOutlineEntry> Members = Entries.FilterByPredicate([&Section](const FOutlineEntry& Entry)
			{
				return Entry.Kind.Equals(Section.Value, ESearchCase::IgnoreCase);
			});
			if (Members.Num() == 0) { continue; }
			Text += FString::Printf(TEXT("\n=== %s (%d) ===\n\n"), Section.Key, Members.Num());
			for (const FOutlineEntry& Entry : Members)
			{
				if (!Entry.DocComment.IsEmpty()) { Text += Entry.DocComment + TEXT("\n"); }
				Text += FString::Printf(TEXT("[L%d] %s\n"), Entry.Line, *Entry.Macro);
				if (!Entry.Declaration.IsEmpty() && !Entry.Declaration.Equals(Entry.Macro, ESearchCase::IgnoreCase)) { Text += Entry.Declaration + TEXT("\n"); }
				Text += TEXT("\n");
			}
		}
		return Text;
	}

	// The query filters first and the limit cuts afterwards. With 340 declarations left and a
	// limit of 200, the text lists the first 200 in file order and ends with a note, while
	// total_declarations says 340.
	void AnswerOutline(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const TArray<FString>& Lines, const FString& FilePath)
	{
		const FString Query = ReadString(Body, TEXT("query"));
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), 200, 1, 500, true);
		TArray<FOutlineEntry> Entries;
		ExtractOutline(Lines, Entries, Query);
		const int32 Total = Entries.Num();
		// Must follow the reading of Total, which would otherwise lose the count before the cut.
		if (Total > Limit) { Entries.SetNum(Limit); }
		FString Text = FormatOutline(Entries, FilePath, Lines.Num(), Query);
		if (Total > Limit) { Text += FString::Printf(TEXT("\n... truncated (%d of %d declarations shown). Use 'query' to filter.\n"), Limit, Total); }

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("total_declarations"), Total);
		Data->SetNumberField(TEXT("total_lines"), Lines.Num());
		Data->SetStringField(TEXT("file_path"), FilePath);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// The offset counts from 0 while the printed numbers count from 1. With 120 lines, offset 100
	// and limit 50, First is 100 and End is 120: the title says 101-120 and truncated is false, as
	// 150 is not below 120.
	void AnswerRaw(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const TArray<FString>& Lines, const FString& FilePath)
	{
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), 200, 1, 500, true);
		// The highest offset is the last line's index. The inner Max keeps that bound at 0 for an
		// empty file, where it would otherwise be -1.
		const int32 First = ReadClampedCount(Body, TEXT("offset"), 0, 0, FMath::Max(Lines.Num(), 1) - 1, false);
		const int32 End = FMath::Min(First + Limit, Lines.Num());
		FString Text = FString::Printf(TEXT("// %s (%d lines) \u2014 showing lines %d-%d\n\n"), *FPaths::GetCleanFilename(FilePath), Lines.Num(), First + 1, End);
		for (int32 Index = First; Index < End; ++Index) { Text += FString::Printf(TEXT("%d: %s\n"), Index + 1, *Lines[Index]); }

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("total_lines"), Lines.Num());
		Data->SetNumberField(TEXT("offset"), First);
		Data->SetNumberField(TEXT("limit"), Limit);
		Data->SetBoolField(TEXT("truncated"), First + Limit < Lines.Num());
		Data->SetStringField(TEXT("file_path"), FilePath);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}

	// Where find mode searches, which is narrower than what may be read: for the engine only
	// Runtime and Editor are walked, though RealRoots admits the whole Source folder. An unknown
	// scope gives no folders, and AnswerFind then reports no files.
	TArray<FString> FindRoots(const FString& Scope)
	{
		if (Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase)) { return { GetProjectSourceDir() }; }
		if (Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase))
		{
			return { FPaths::Combine(GetEngineSourceDir(), TEXT("Runtime")), FPaths::Combine(GetEngineSourceDir(), TEXT("Editor")) };
		}
		if (Scope.Equals(TEXT("plugins"), ESearchCase::IgnoreCase)) { return { GetEnginePluginsDir(), GetProjectPluginsDir() }; }
		return {};
	}

	// Walks the scope's folders for names matching the pattern, keeps the sources that resolve
	// into a root, then sorts, cuts and lists them. The scope check is the same one ResolvePath
	// uses, so the listing does not offer a path that reading would refuse as out of scope.
	void AnswerFind(const FHttpResultCallback& OnComplete, const TSharedPtr<FJsonObject>& Body, const FString& Scope)
	{
		const FString Pattern = ReadString(Body, TEXT("pattern"));
		const FString TrimmedPattern = Pattern.TrimStartAndEnd();
		// These wildcards would list whole source trees, so they are refused before any folder is
		// walked.
		if (TrimmedPattern.IsEmpty() || TrimmedPattern == TEXT("*") || TrimmedPattern == TEXT("*.*") || TrimmedPattern == TEXT("**"))
		{
			FOrvaneAIModule::SendError(OnComplete, TEXT("PATTERN_TOO_BROAD"), TEXT("Pattern matches everything; narrow it to a specific name fragment or extension."),
				{ TEXT("Try patterns like '*Component.h' or 'BP_*.cpp'") });
			return;
		}
		const bool bEngine = Scope.Equals(TEXT("engine"), ESearchCase::IgnoreCase);
		// Serves both as the default and as the upper bound of the limit: 20 files for the engine,
		// 50 otherwise.
		const int32 Cap = bEngine ? 20 : 50;
		const int32 Limit = ReadClampedCount(Body, TEXT("limit"), Cap, 1, Cap, true);

		const TArray<FString> RealRootFolders = RealRoots();
		TArray<FString> Found;
		for (const FString& Root : FindRoots(Scope))
		{
			// A project without C++ code has no Source folder, which is a normal case and simply
			// adds nothing.
			if (!IFileManager::Get().DirectoryExists(*Root)) { continue; }
			TArray<FString> Files;
			IFileManager::Get().FindFilesRecursive(Files, *Root, *Pattern, true, false);
			for (const FString& File : Files)
			{
				// A linked file or folder inside a root that leads outside is as unreadable as it is unlisted.
				if (HasAllowedExtension(File) && !File.Contains(TEXT(".generated."), ESearchCase::IgnoreCase) && IsRealPathInScope(RealPathOf(File), RealRootFolders)) { Found.Add(File); }
			}
		}
		// Sorted before the cut, so the files shown do not depend on the order the file system
		// returns them in.
		Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
		const int32 Total = Found.Num();
		if (Total > Limit) { Found.SetNum(Limit); }

		FString Text;
		if (Total == 0) { Text = FString::Printf(TEXT("No files matching \"%s\" found in %s scope."), *Pattern, *Scope); }
		else if (Total > Limit) { Text = FString::Printf(TEXT("Found %d files matching \"%s\" in %s (showing first %d):\n\n"), Total, *Pattern, *Scope, Limit); }
		else { Text = FString::Printf(TEXT("Found %d files matching \"%s\" in %s:\n\n"), Total, *Pattern, *Scope); }
		const FString RelativeTo = Scope.Equals(TEXT("project"), ESearchCase::IgnoreCase) ? FPaths::ProjectDir() : FPaths::EngineDir();
		for (const FString& File : Found)
		{
			FString Shown = File;
			FPaths::MakePathRelativeTo(Shown, *RelativeTo);
			// FileSize gives a negative value when the file cannot be examined, for instance if it
			// vanished after the search. The name is then listed without a size.
			const int64 Size = IFileManager::Get().FileSize(*File);
			Text += Size >= 0 ? FString::Printf(TEXT("%s (%lld bytes)\n"), *Shown, static_cast<long long>(Size)) : Shown + TEXT("\n");
		}

		TSharedPtr<FJsonObject> Data = MakeShared<FJsonObject>();
		Data->SetStringField(TEXT("result"), Text);
		Data->SetNumberField(TEXT("count"), Found.Num());
		Data->SetNumberField(TEXT("total"), Total);
		FOrvaneAIModule::SendSuccess(OnComplete, Data);
	}
}

// Find mode branches off first because it needs no file. Otherwise the file is resolved, loaded
// and handed to the raw or outline answer. Each path answers once and returns true.
bool FOrvaneAIModule::HandleReadSource(const FHttpServerRequest& Request, const FHttpResultCallback& OnComplete)
{
	const TSharedPtr<FJsonObject> Body = ParseRequestBody(Request);
	if (!Body.IsValid())
	{
		// Unlike read_logs, this request cannot run on defaults alone, so a body that does not
		// parse is an error.
		SendError(OnComplete, TEXT("INVALID_JSON"), TEXT("Could not parse request body"));
		return true;
	}
	const FString Mode = ReadString(Body, TEXT("mode"), TEXT("outline"));
	const FString Scope = ReadString(Body, TEXT("scope"), TEXT("project"));
	if (Mode.Equals(TEXT("find"), ESearchCase::IgnoreCase))
	{
		ReadSourceHelpers::AnswerFind(OnComplete, Body, Scope);
		return true;
	}

	const FString File = ReadString(Body, TEXT("file"));
	const ReadSourceHelpers::FResolvedSource Source = ReadSourceHelpers::ResolvePath(File, Scope);
	if (Source.Outcome == ReadSourceHelpers::EResolve::OutOfScope)
	{
		SendError(OnComplete, TEXT("ACCESS_DENIED"), TEXT("File is outside allowed source directories"));
		return true;
	}
	if (Source.Outcome == ReadSourceHelpers::EResolve::NotFound)
	{
		SendError(OnComplete, TEXT("FILE_NOT_FOUND"), FString::Printf(TEXT("Source file not found: %s"), *File),
			{ TEXT("Use read_source(mode=\"find\") to search for files first"), TEXT("Check the path is relative to Source/ (project) or Source/ (engine)") });
		return true;
	}
	// Read what was checked, not the name again: a link on the way could be swapped in between.
	const FString& FilePath = Source.FullPath;
	TArray<FString> Lines;
	if (Source.RealPath.IsEmpty() || !OrvaneAIPrivateFiles::IsRegularFileNoFollow(Source.RealPath) || !FFileHelper::LoadFileToStringArray(Lines, *Source.RealPath))
	{
		// Shows the path as asked, not the resolved one, so the answer does not reveal where a
		// link leads.
		SendError(OnComplete, TEXT("READ_FAILED"), FString::Printf(TEXT("Failed to read file: %s"), *FilePath));
		return true;
	}
	// Any mode other than "find" and "raw" is answered as an outline.
	if (Mode.Equals(TEXT("raw"), ESearchCase::IgnoreCase)) { ReadSourceHelpers::AnswerRaw(OnComplete, Body, Lines, FilePath); }
	else { ReadSourceHelpers::AnswerOutline(OnComplete, Body, Lines, FilePath); }
	return true;
}
