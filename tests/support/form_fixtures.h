#pragma once
// A two-page form with one field of every kind the form commands handle.
//
// Page 0 (Letter): "name" (text, /DV (Default), tooltip "Your name"),
// "notes" (multi-line), "pin" (comb, MaxLen 4), "secret" (password),
// "agree" (check box with /Yes and /Off appearances), "news" (check box
// without appearance), "choice" (radio group A/B, A on, /DV /A), "color"
// (combo r=Red g=Green, value r), "langs" (multi-select list en/de/fr) and
// a square annotation with its own appearance (blue, at 400 100 500 200).
// Page 1 (/Rotate 90): "turned" (text at [100 700 200 720]). The field
// "ghost" has a widget that no page lists.

#include <string>

// Object numbers of the fields (each merged with its widget except the
// radio group).
struct FormFixtureIds {
  static constexpr int name = 5, notes = 6, pin = 7, secret = 8, agree = 9, news = 10, choice = 11, choice_a = 12,
                       choice_b = 13, color = 14, langs = 15, ghost = 16, turned = 17, square = 23;
};

std::string make_form_pdf();

// One Letter page with one check box field "status" whose three widgets
// carry the on states S, MJ and HoH (only one of them can be on), all off,
// at PDF [72 700 90 718], [72 670 90 688] and [72 640 90 658], labelled
// "Single", "Married filing jointly" and "Head of household". Each on state
// fills its box black.
struct FilingStatusIds {
  static constexpr int field = 4, single = 5, married = 6, head = 7;
};
std::string make_filing_status_pdf();

// One Letter page of fields that show no appearance of their values, with
// /NeedAppearances true or false: "stale" (text (Stalevalue) whose own
// appearance writes "Ownlook" instead) at [72 700 372 724]; without any
// /AP: "bare" (text (Bareword)), "pick" (combo showing "Combolabel"),
// "langs" (list holding "Listentry"), "ticked" (check box /V /Yes at
// [72 500 90 518]) and "unticked" (check box /V /Off at [130 500 148 518]);
// and "stateless" (check box /V /On with /On and /Off appearances but no
// /AS, the /On one filling its box, at [100 500 118 518]).
std::string make_unshown_values_pdf(bool need_appearances);
