/*
 * Turns a plan's title, description, to-dos and body into the texts it is stored and announced
 * with. The slug comes first: derived from the title, it then goes into the file name, the front
 * matter and the event, so the same value has to be handed to all three. Nothing here touches the
 * disk or keeps state; each function only builds and returns its result.
 */
#include "Agent/OrvaneAIPlanFile.h"

#include "Dom/JsonObject.h"
#include "Dom/JsonValue.h"

#include <cwctype>

namespace
{
	bool IsWordCharacter(TCHAR Char)
	{
		return (Char >= TEXT('0') && Char <= TEXT('9')) || std::iswalpha((wint_t)Char);
	}
}

FString FOrvaneAIPlanFile::Slugify(const FString& Title)
{
	FString Slug;
	bool bSeparatorDue = false;
	for (const TCHAR Char : Title)
	{
		if (!IsWordCharacter(Char))
		{
			// Only remembers the gap, so a run of other characters gives one "_" and a run at
			// either end gives none: " Fix: Door 2!" becomes "fix_door_2".
			bSeparatorDue = true;
			continue;
		}
		if (bSeparatorDue && !Slug.IsEmpty()) { Slug.AppendChar(TEXT('_')); }
		bSeparatorDue = false;
		Slug.AppendChar(Char >= TEXT('A') && Char <= TEXT('Z') ? (TCHAR)(Char - TEXT('A') + TEXT('a')) : Char);
	}
	return Slug.IsEmpty() ? FString(TEXT("plan")) : Slug;
}

FString FOrvaneAIPlanFile::MakeFileName(const FString& Slug, const FString& Hash)
{
	return FString::Printf(TEXT("%s_%s.plan.md"), *Slug, *Hash);
}

FString FOrvaneAIPlanFile::BuildMarkdown(const FString& Title, const FString& Description, const FString& PlanBody,
	const TArray<TSharedPtr<FJsonValue>>& Todos, const FString& Slug, const FString& Created)
{
	// The empty strings in this list become blank lines when the lines are joined at the end.
	TArray<FString> Lines = { TEXT("---"), TEXT("title: ") + Title, TEXT("slug: ") + Slug, TEXT("created: ") + Created, TEXT("---"), FString(), TEXT("# ") + Title };
	if (!Description.IsEmpty())
	{
		Lines.Add(FString());
		Lines.Add(Description);
	}
	if (Todos.Num() > 0)
	{
		Lines.Add(FString());
		Lines.Add(TEXT("## To-dos"));
		for (const TSharedPtr<FJsonValue>& Todo : Todos)
		{
			if (!Todo.IsValid() || Todo->Type != EJson::Object) { continue; }
			FString Content;
			FString Status;
			if (!Todo->AsObject()->TryGetStringField(TEXT("content"), Content)) { continue; }
			// The result is not checked: without a status the text stays empty and the entry is
			// listed as open.
			Todo->AsObject()->TryGetStringField(TEXT("status"), Status);
			Lines.Add((Status.Equals(TEXT("completed"), ESearchCase::IgnoreCase) ? TEXT("- [x] ") : TEXT("- [ ] ")) + Content);
		}
	}
	Lines.Add(FString());
	Lines.Add(TEXT("## Plan"));
	Lines.Add(PlanBody);
	return FString::Join(Lines, TEXT("\n"));
}

TSharedPtr<FJsonObject> FOrvaneAIPlanFile::BuildPlanReadyEvent(const FString& Title, const FString& Description, const FString& PlanBody,
	const TArray<TSharedPtr<FJsonValue>>& Todos, const FString& FilePath, const FString& Slug)
{
	const TSharedPtr<FJsonObject> Event = MakeShared<FJsonObject>();
	Event->SetStringField(TEXT("type"), TEXT("plan_ready"));
	Event->SetStringField(TEXT("plan"), PlanBody);
	Event->SetStringField(TEXT("title"), Title);
	Event->SetStringField(TEXT("description"), Description);
	Event->SetStringField(TEXT("file_path"), FilePath);
	Event->SetStringField(TEXT("slug"), Slug);
	// The list is passed on unfiltered, including entries that BuildMarkdown skips.
	Event->SetArrayField(TEXT("todos"), Todos);
	return Event;
}
