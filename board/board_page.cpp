/*
 * Turns a ClubView, the club's log as read at one moment, into what a browser is sent: the board's
 * HTML with its chart, the page around it, the JSON summary and the icon. The functions build and
 * return strings and keep no state between calls. The moment the view was made stands in for the
 * present in the time left and the hourly rates, and no clock is read here. The HTML and the JSON
 * draw those figures from the same helpers, so they agree for one view. Text from the log is
 * converted to UTF-8 and then escaped for HTML or quoted for JSON before it goes out.
 */
#include "board/board_page.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>

#include "board/web_text.hpp"

namespace qvlox::board {
namespace {

using reporter::ClubSummary;
using std::chrono::sys_seconds;

// A log field as HTML. Conversion comes first, so that the escaping works on the UTF-8 text that
// is sent.
std::string field(std::string_view cp437) {
  return html_escaped(utf8_of_field(cp437));
}

// Gives at most six significant digits and no trailing zeros: 12.50 becomes "12.5" and 4000 stays
// "4000". Points, chart coordinates and JSON numbers all go through here.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "2024-06-15 18:04Z", or "18:04Z" with `time_only`.
std::string utc_text(sys_seconds instant, bool time_only = false) {
  using namespace std::chrono;
  // floor, not a truncating cast, so the remainder is a time of day from 0 up to 24 hours even for
  // an instant before 1970. The seconds are dropped, not rounded.
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  const hh_mm_ss time{instant - day};
  char text[64];
  if (time_only) {
    std::snprintf(text, sizeof text, "%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()));
  } else {
    // The widths are fixed for a four-digit year, which puts the space at index 10; iso_text
    // relies on that place.
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()));
  }
  return text;
}

std::string iso_text(sys_seconds instant) {
  std::string text = utc_text(instant);
  // Overwrites the space between date and time: "2024-06-15 18:04Z" becomes "2024-06-15T18:04Z".
  text[10] = 'T';
  return text;
}

// "Sat 22 Jun".
std::string day_text(sys_seconds instant) {
  using namespace std::chrono;
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const sys_days day = floor<days>(instant);
  const year_month_day date{day};
  // c_encoding counts from Sunday as 0, in step with kDays, while months count from 1, hence the
  // subtraction.
  return std::string(kDays[weekday{day}.c_encoding()]) + " " +
         std::to_string(static_cast<unsigned>(date.day())) + " " +
         kMonths[static_cast<unsigned>(date.month()) - 1];
}

// The end of a Field Day for a club whose first contact was at `first`: 24 hours after it, as
// a club that set up before the period's start may operate, and never past the period's end,
// 21:00Z of the Sunday.
sys_seconds field_day_end(sys_seconds first) {
  using namespace std::chrono;
  // The Sunday on or after the first contact: Saturday is 6, so one day is added; Sunday is 0, and
  // the outer remainder turns 7 into 0 so that it stays on the same day.
  const sys_days day = floor<days>(first);
  const sys_seconds sunday_end =
      sys_days{day + days{(7 - weekday{day}.c_encoding()) % 7}} + hours{21};
  // A first contact on Saturday at 18:00Z ends on Sunday at 18:00Z; one on Saturday at 22:00Z is
  // cut to Sunday 21:00Z. After 21:00Z on a Sunday that day's end has passed, so the next week's
  // is used and the 24 hours decide.
  return std::min(first + hours{24}, sunday_end > first ? sunday_end : sunday_end + days{7});
}

// The page lays out for a landscape screen (1920x1080 in mind, and any size of that shape, as
// every measure follows the screen's height) in three columns that fill it without scrolling;
// narrow or upright screens (phones) get one column that scrolls down, never sideways. With
// the body's class "tv" one panel at a time fills the screen.
constexpr std::string_view kStyle =
    "*{box-sizing:border-box}body{margin:0;font:15px/1.25 sans-serif;background:#111;"
    "color:#eee}main{padding:8px}section{background:#1d1d1d;border-radius:6px;"
    "padding:.4em .8em;margin-bottom:8px;min-width:0}"
    "h1,h2{margin:.2em 0 .4em;font-size:1.15em}h1{color:#fff}h2{color:#9cf}"
    "table{border-collapse:collapse;width:100%}td,th{padding:.12em .35em;text-align:right;"
    "vertical-align:top}td.t,th.t{text-align:left}th{color:#bbb;font-weight:normal}"
    "tr.sum th{color:#eee;font-weight:bold}.w,.time,.state,#grid td,#grid th{white-space:nowrap}"
    ".name{overflow-wrap:anywhere}.pts{color:#9a9;font-size:.8em;margin-left:.25em}"
    ".score{font-size:60px;line-height:1.05;font-weight:bold;color:#fc6}.big{font-size:1.25em}"
    ".off{color:#888}.problem{color:#f66;overflow-wrap:anywhere}.facts div{margin:.15em 0}"
    ".facts b{color:#fff}.sections{display:grid;grid-template-columns:repeat(auto-fill,"
    "minmax(3.1em,1fr));gap:2px}.sections span{padding:.1em 0;text-align:center;"
    "background:#333;font-size:.85em}.sections span.w{background:#295;color:#fff}"
    "svg{display:block;width:100%;height:auto}.keys{display:flex;flex-wrap:wrap;gap:.2em 1em;"
    "margin:.3em 0 0;padding:0;list-style:none;font-size:.9em}.keys i{display:inline-block;"
    "width:.8em;height:.8em;margin-right:.3em}"
    ".b0{background:#4a9}.b1{background:#58c}.b2{background:#c85}.b3{background:#b6c}"
    ".b4{background:#cc5}.b5{background:#5cc}.b6{background:#c55}.b7{background:#8c5}"
    ".b8{background:#88c}.b9{background:#c8a}.b10{background:#aaa}.b11{background:#a75}"
    "#link{position:fixed;left:0;right:0;top:0;z-index:9;padding:.3em;background:#b00;"
    "color:#fff;font:bold 32px/1.2 sans-serif;text-align:center}"
    "@media (min-width:900px) and (orientation:landscape){"
    "body{font-size:1.9vh}main{display:grid;grid-template-columns:25fr 36fr 39fr;"
    "gap:1.2vh;height:100vh;padding:1.2vh}.col{display:flex;flex-direction:column;gap:1.2vh;"
    "min-width:0;min-height:0}section{margin:0}.score{font-size:11vh}"
    "#link{font-size:6vh}}"
    "@media (max-width:600px){body{font-size:14px}td,th{padding:.1em .2em}"
    ".state{white-space:normal}#stations tr>:nth-child(2),#last tr>:nth-child(2){display:none}}"
    "body.tv{font-size:2.6vh}body.tv main{display:block;height:auto;padding:0}"
    "body.tv .col{display:contents}body.tv section{display:none;position:fixed;inset:0;"
    "margin:0;border-radius:0;padding:2vh 3vw;overflow:hidden}"
    "body.tv[data-show=\"0\"] .tv0,body.tv[data-show=\"1\"] .tv1,"
    "body.tv[data-show=\"2\"] .tv2,body.tv[data-show=\"3\"] .tv3,"
    "body.tv[data-show=\"4\"] .tv4{display:block}"
    "body.tv #score-card{right:50vw}body.tv #grid-card{left:50vw;font-size:3.4vh}"
    "body.tv .score{font-size:28vh}body.tv #stations-card{font-size:3.4vh}"
    "body.tv #last-card{font-size:3.2vh}body.tv #hours-card{font-size:3.2vh}body.tv "
    "#sections-card{font-size:4.2vh}"
    "body.tv svg{max-height:72vh}";

std::string short_time(sys_seconds instant) {
  return utc_text(instant, true);
}

// Where the hour of `now` stands in the chart, or the chart's size when it holds no such hour.
std::size_t hour_index(const ClubSummary& s, sys_seconds now) {
  // Chart hours are matched by their exact start, so `now` is cut to its whole hour first: 18:04Z
  // looks for the entry that starts at 18:00Z.
  const sys_seconds hour = std::chrono::floor<std::chrono::hours>(now);
  for (std::size_t i = 0; i < s.hours.size(); ++i) {
    if (s.hours[i].start == hour) return i;
  }
  // One past the end means "not in the chart"; callers must compare it with the size before they
  // index.
  return s.hours.size();
}

// This hour's contacts, and the hour of the most (none while no hour has a contact).
struct HourRates {
  int this_hour = 0;
  // Points into the summary's hours, so it holds as long as that summary lives and its vector is
  // left alone.
  const reporter::HourCount* best = nullptr;
};

// Works out both figures for the score panel and the JSON. An hour missing from the chart counts
// as 0 contacts.
HourRates hour_rates(const ClubSummary& s, sys_seconds now) {
  HourRates rates;
  const std::size_t at = hour_index(s, now);
  if (at < s.hours.size()) rates.this_hour = s.hours[at].contacts;
  // Of several equal hours max_element gives the first. On an empty list it gives end(), which the
  // test below must rule out before it reads the count.
  const auto best =
      std::max_element(s.hours.begin(), s.hours.end(),
                       [](const auto& a, const auto& b) { return a.contacts < b.contacts; });
  if (best != s.hours.end() && best->contacts > 0) rates.best = &*best;
  return rates;
}

// At a Field Day, when it ends and how much of it is left at `now` (none once it is over).
struct TimeLeft {
  // Has no default, so a TimeLeft is made with its end given; the other two members may be left to
  // theirs.
  sys_seconds end;
  std::chrono::minutes left{0};
  bool over = false;
};

std::optional<TimeLeft> time_left(const ClubSummary& s, sys_seconds now) {
  // No value means the question does not arise: another contest, or no contact yet to count the 24
  // hours from.
  if (!s.field_day || !s.first_contact) return std::nullopt;
  TimeLeft time{field_day_end(*s.first_contact)};
  // The end itself counts as over. The cast below drops part minutes, so with 59 seconds left
  // `left` is 0 while `over` is still false; read `over` to tell the two apart.
  time.over = now >= time.end;
  if (!time.over) time.left = std::chrono::duration_cast<std::chrono::minutes>(time.end - now);
  return time;
}

void score_section(std::string& out, const ClubView& view) {
  out += "<section id=\"score-card\" class=\"tv0\">";
  // Without a summary the panel holds the problem alone. This branch closes its own section and
  // returns, since everything below reads the summary.
  if (!view.summary) {
    out += "<h1>No log yet</h1><p class=\"problem\" id=\"problem\">" +
           html_escaped(utf8_of_name(view.problem)) + "</p></section>";
    return;
  }
  const ClubSummary& s = *view.summary;
  out += "<h1 class=\"name\">" + field(s.contest_name) + " &middot; " + field(s.operator_call) +
         "</h1>";
  // A score that cannot be claimed shows as a dash, to keep it apart from a score of 0. The
  // reason, if there is one, follows further down.
  out += "<div>Claimed score</div><div class=\"score\" id=\"claimed-score\">" +
         (s.claimed_score ? std::to_string(*s.claimed_score) : std::string("&ndash;")) + "</div>";
  out += "<div class=\"facts\"><div class=\"big\"><span id=\"contacts\">" +
         std::to_string(s.contacts) + "</span>" + (s.contacts == 1 ? " contact" : " contacts") +
         " &middot; <b id=\"points\">" + number(s.contact_points) + "</b> points</div>";
  out += "<div>multiplier " + number(s.multiplier) + " &middot; bonus " + number(s.bonus_points) +
         "</div>";
  // Measured at the moment the view was made, so the time shown moves on when a new board arrives,
  // not by itself in the browser.
  if (const std::optional<TimeLeft> time = time_left(s, view.made)) {
    out += "<div class=\"big\" id=\"time-left\">";
    if (time->over) {
      out += "Field Day over (" + short_time(time->end) + " " + day_text(time->end) + ")";
    } else {
      char text[32];
      // Hours are not padded but minutes are: 65 minutes left shows as "1:05".
      std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(time->left.count() / 60),
                    static_cast<int>(time->left.count() % 60));
      out += std::string("<b>") + text + "</b> left &middot; ends " + short_time(time->end) + " " +
             day_text(time->end);
    }
    out += "</div>";
  }
  const HourRates rates = hour_rates(s, view.made);
  out += "<div class=\"big\">This hour <b id=\"this-hour\">" + std::to_string(rates.this_hour) +
         "</b> &middot; best hour <b id=\"best-hour\">" +
         std::to_string(rates.best ? rates.best->contacts : 0) + "</b>";
  if (rates.best) {
    // The first three characters of day_text are the weekday, which gives "(18:00Z Sat)".
    out += " <span class=\"off\">(" + short_time(rates.best->start) + " " +
           day_text(rates.best->start).substr(0, 3) + ")</span>";
  }
  out += "</div><div><span id=\"rate\">" + std::to_string(s.last_hour_rate) +
         "</span> in the last 60 minutes</div></div>";
  if (!s.score_refused.empty()) {
    out += "<p class=\"problem\" id=\"score-refused\">No score to claim: " +
           html_escaped(utf8_of_name(s.score_refused)) + "</p>";
  }
  // The list holds pointers, so the four vectors are walked in this order without being copied.
  for (const auto* lines : {&s.left_out, &s.score_notes, &s.after_clock, &view.clock_notes}) {
    for (const std::string& line : *lines) {
      out += "<p class=\"problem\">" + html_escaped(utf8_of_name(line)) + "</p>";
    }
  }
  out += "<p class=\"off\">Read " + utc_text(view.made) + "</p></section>";
}

// Each cell: its contacts, then its points in small type.
std::string grid_cell(const std::string& tag, int contacts, double points) {
  // The caller names the tag, "td" for a band's row and "th" for the row of totals, so both show
  // contacts and points in the same form.
  return "<" + tag + ">" + std::to_string(contacts) + "<span class=\"pts\">" + number(points) +
         "</span></" + tag + ">";
}

// Two passes over the grid: the first finds the modes in use and their totals, the second writes
// the rows. `counts` and `points` must have a row for each band and a column for each mode, as
// both are indexed by the positions in `bands` and `modes`.
void grid_section(std::string& out, const ClubSummary& s) {
  out +=
      "<section id=\"grid-card\" class=\"tv0\"><h2>Band &times; mode <span class=\"off\">"
      "(contacts <span class=\"pts\">points</span>)</span></h2><table id=\"grid\"><tr>"
      "<th class=\"t\">Band</th>";
  // A mode without a contact on any band gets no column. The heading, the band rows and the totals
  // all test this same vector; if one of them did not, its cells would slip under the wrong
  // heading.
  std::vector<bool> mode_used(s.modes.size(), false);
  std::vector<int> mode_total(s.modes.size(), 0);
  std::vector<double> mode_points(s.modes.size(), 0);
  for (std::size_t b = 0; b < s.bands.size(); ++b) {
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      if (s.counts[b][m] > 0) mode_used[m] = true;
      mode_total[m] += s.counts[b][m];
      mode_points[m] += s.points[b][m];
    }
  }
  for (std::size_t m = 0; m < s.modes.size(); ++m) {
    if (mode_used[m]) out += "<th>" + field(s.modes[m]) + "</th>";
  }
  out += "<th>Total</th></tr>";
  for (std::size_t b = 0; b < s.bands.size(); ++b) {
    int total = 0;
    double points = 0;
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      total += s.counts[b][m];
      points += s.points[b][m];
    }
    // A band without contacts gets no row. Points alone do not bring one in.
    if (total == 0) continue;
    out += "<tr><td class=\"t w\">" + field(s.bands[b]) + "</td>";
    for (std::size_t m = 0; m < s.modes.size(); ++m) {
      if (mode_used[m]) out += grid_cell("td", s.counts[b][m], s.points[b][m]);
    }
    out += grid_cell("td", total, points) + "</tr>";
  }
  out += "<tr class=\"sum\"><th class=\"t\">Total</th>";
  for (std::size_t m = 0; m < s.modes.size(); ++m) {
    if (mode_used[m]) out += grid_cell("th", mode_total[m], mode_points[m]);
  }
  // The corner cell takes the summary's own totals instead of adding up the cells.
  out += grid_cell("th", s.contacts, s.contact_points) + "</tr></table></section>";
}

// Takes the whole view, not the summary, because the stations are also listed when there is no log
// to sum up.
void stations_section(std::string& out, const ClubView& view) {
  out +=
      "<section id=\"stations-card\" class=\"tv1\"><h2>Stations</h2><table id=\"stations\">"
      "<tr><th class=\"t\">Station</th><th class=\"t\">Call</th><th class=\"t\">Band</th>"
      "<th class=\"t\">Mode</th><th>Contacts</th><th>Last heard</th><th class=\"t\"></th></tr>";
  for (const StationView& station : view.stations) {
    // The class dims the whole row of a station that is offline; the last column says the same in
    // words.
    out += station.offline ? "<tr class=\"off\">" : "<tr>";
    // The name is escaped without conversion, so StationView must hold it as UTF-8, unlike the
    // call, band and mode, which are log fields. Call has to stay the second column: the style
    // sheet hides that one by its position on narrow screens.
    out += "<td class=\"t name\">" + html_escaped(station.name) + "</td><td class=\"t\">" +
           field(station.call) + "</td><td class=\"t w\">" + field(station.band) +
           "</td><td class=\"t\">" + field(station.mode) + "</td><td>" +
           std::to_string(station.contacts) + "</td><td class=\"time\">" +
           (station.last_heard ? short_time(*station.last_heard) : std::string("&ndash;")) +
           "</td><td class=\"t state\">" + (station.offline ? "offline" : "on the air") +
           "</td></tr>";
  }
  out += "</table></section>";
}

void sections_section(std::string& out, const ClubSummary& s) {
  const std::vector<std::string_view> sections = reporter::section_list();
  out += "<section id=\"sections-card\" class=\"tv3\"><h2>Sections: " +
         std::to_string(s.sections_worked.size()) + " of " + std::to_string(sections.size()) +
         " worked</h2><div class=\"sections\" id=\"sections\">";
  // Walks the full list and looks each section up among those worked, so a section keeps its place
  // on the screen whether it has been worked or not.
  for (const std::string_view section : sections) {
    const bool worked = std::find(s.sections_worked.begin(), s.sections_worked.end(), section) !=
                        s.sections_worked.end();
    out += worked ? "<span class=\"w\" title=\"worked\">" : "<span title=\"not worked\">";
    // These names come from the program's own list and go out as they are; the other sections
    // below come from the log and are escaped.
    out += std::string(section) + "</span>";
  }
  out += "</div>";
  // Sections received that the list above does not show, kept out of its count of sections worked.
  if (!s.other_sections.empty()) {
    out += "<p class=\"name\">Also received:";
    for (const std::string& other : s.other_sections) out += " " + field(other);
    out += "</p>";
  }
  out += "</section>";
}

void last_section(std::string& out, const ClubSummary& s) {
  out +=
      "<section id=\"last-card\" class=\"tv4\"><h2>Last contacts</h2><table id=\"last\"><tr>"
      "<th class=\"t\">Time</th><th class=\"t\">Station</th><th class=\"t\">Call</th>"
      "<th class=\"t\">Band</th><th class=\"t\">Mode</th><th class=\"t\">Exchange</th></tr>";
  for (const reporter::ExportContact& contact : s.last_contacts) {
    // Station is the second column here, and the style sheet hides it by position on narrow
    // screens, as it does Call in the table of stations.
    out += "<tr><td class=\"t time\">" + short_time(reporter::utc_instant(contact.utc)) +
           "</td><td class=\"t name\">" + html_escaped(utf8_of_name(contact.station)) +
           "</td><td class=\"t\">" + field(contact.call_sign) + "</td><td class=\"t w\">" +
           field(contact.band) + "</td><td class=\"t\">" + field(contact.mode) +
           "</td><td class=\"t\">" + field(contact.exchange_2) + " " + field(contact.exchange_3) +
           "</td></tr>";
  }
  out += "</table></section>";
}

// The bands with contacts in the chart's hours, as rows of the grid.
std::vector<std::size_t> charted_bands(const ClubSummary& s) {
  // Gives row numbers, not names, so callers can reach both `bands` and `band_hours`. A band's
  // place in this result picks its colour, in the chart and in the key alike.
  std::vector<std::size_t> rows;
  for (std::size_t b = 0; b < s.band_hours.size(); ++b) {
    if (std::any_of(s.band_hours[b].begin(), s.band_hours[b].end(), [](int n) { return n > 0; }))
      rows.push_back(b);
  }
  return rows;
}

// Each charted band's contacts this hour and in its best hour.
struct BandRate {
  // The index into `bands` and `band_hours`, not the band's place among the charted ones.
  std::size_t row;  // of the grid
  int this_hour;
  int best;
};

std::vector<BandRate> band_rates(const ClubSummary& s, sys_seconds now) {
  const std::size_t at = hour_index(s, now);
  std::vector<BandRate> rates;
  for (const std::size_t row : charted_bands(s)) {
    const std::vector<int>& hours = s.band_hours[row];
    // max_element needs a row that is not empty, which charted_bands ensures: it passes a band on
    // when one of its hours has a contact. An `at` past the end, for an hour outside the chart,
    // gives 0.
    rates.push_back(
        {row, at < hours.size() ? hours[at] : 0, *std::max_element(hours.begin(), hours.end())});
  }
  return rates;
}

// The same colours in the same order as .b0 to .b11 in kStyle. The chart fills its bars from here
// and the key takes the classes, so a change has to be made in both.
constexpr std::string_view kBandColours[] = {"#4a9", "#58c", "#c85", "#b6c", "#cc5", "#5cc",
                                             "#c55", "#8c5", "#88c", "#c8a", "#aaa", "#a75"};
// Colours are picked modulo this number, so a thirteenth charted band would take the first colour
// again.
constexpr std::size_t kColours = std::size(kBandColours);

void hours_section(std::string& out, const ClubView& view) {
  // Needs a view with a summary; board_html calls this in the branch that has one.
  const ClubSummary& s = *view.summary;
  out += "<section id=\"hours-card\" class=\"tv2\"><h2>Contacts per hour (UTC), by band</h2>" +
         hours_chart_svg(s) + "<ul class=\"keys\" id=\"band-rates\">";
  const std::vector<BandRate> rates = band_rates(s, view.made);
  // `k` counts the charted bands as hours_chart_svg does, which is what makes the key's colours
  // match the bars.
  for (std::size_t k = 0; k < rates.size(); ++k) {
    out += "<li><i class=\"b" + std::to_string(k % kColours) + "\"></i><span class=\"w\">" +
           field(s.bands[rates[k].row]) + "</span> " + std::to_string(rates[k].this_hour) +
           " this hour, best " + std::to_string(rates[k].best) + "</li>";
  }
  out += "</ul></section>";
}

// A round step for the count axis: about four steps to the top.
int count_step(int most) {
  // Tries 1, 2, 5, 10, 20, 50 and so on until four steps reach the highest count. For 37 the steps
  // up to 5 cover at most 20, and 10 covers 40, so the step is 10.
  for (int scale = 1;; scale *= 10) {
    for (const int step : {1, 2, 5}) {
      if (most <= 4 * step * scale) return step * scale;
    }
  }
}

std::string json_number(double value) {
  return number(value);
}

std::string json_text(std::string_view utf8) {
  return json_string(utf8);
}

}  // namespace

// Draws the chart as a fixed 720 by 250 drawing that the page scales to its panel. Bars stand on
// the baseline, and the axis is fitted to the busiest hour. `band_hours` must have an entry for
// each of `hours` in every band's row.
std::string hours_chart_svg(const ClubSummary& s) {
  constexpr int kWidth = 720;
  constexpr int kHeight = 250;
  constexpr int kLeft = 58;
  constexpr int kRight = 8;
  constexpr int kTop = 10;
  constexpr int kBottom = 64;
  const int baseline = kHeight - kBottom;
  int most = 0;
  for (const reporter::HourCount& hour : s.hours) most = std::max(most, hour.contacts);
  // At least 1, so that an empty log still gets an axis and `top` cannot be 0, by which y_of
  // divides.
  const int step = count_step(std::max(most, 1));
  // Rounded up to a whole step, so the highest bar stays within the top line: 37 contacts with a
  // step of 10 give a top of 40.
  const int top = (std::max(most, 1) + step - 1) / step * step;
  const double plot = baseline - kTop;
  // SVG's y grows downwards, so a count is taken off the baseline. With the baseline at 186, a
  // plot of 176 and a top of 40, a count of 10 lies at 186 - 44 = 142.
  const auto y_of = [&](double count) { return baseline - plot * count / top; };
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"hours\" viewBox=\"0 0 " +
                    std::to_string(kWidth) + " " + std::to_string(kHeight) +
                    "\" role=\"img\" aria-label=\"Contacts per hour\" font-size=\"15\" "
                    "fill=\"#aaa\">";
  // The count axis: a line and a label at each step, and its name.
  for (int count = 0; count <= top; count += step) {
    const std::string y = number(y_of(count));
    // The pieces of one grid line and its label, added in order. The label sits 4 units below the
    // line because text is placed by its foot, which brings its middle near the line.
    for (const std::string& piece :
         {"<line x1=\"" + std::to_string(kLeft) + "\" y1=\"", y,
          "\" x2=\"" + std::to_string(kWidth - kRight) + "\" y2=\"", y,
          std::string("\" stroke=\"") + (count == 0 ? "#888" : "#333"),
          "\"/><text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + number(y_of(count) + 4) +
              "\" text-anchor=\"end\">" + std::to_string(count) + "</text>"}) {
      svg += piece;
    }
  }
  svg += "<text transform=\"translate(16 " + number(kTop + plot / 2) +
         ") rotate(-90)\" text-anchor=\"middle\">Contacts</text>";
  // At least 1, so the width below is not divided by 0 when there are no hours.
  const std::size_t bars = std::max<std::size_t>(s.hours.size(), 1);
  const double width = static_cast<double>(kWidth - kLeft - kRight) / static_cast<double>(bars);
  // The number of bars over 12, rounded up, so there are at most 12 hour labels: 24 bars are
  // labelled every 2, and 30 every 3.
  const std::size_t label_every = (bars + 11) / 12;
  const std::vector<std::size_t> rows = charted_bands(s);
  for (std::size_t i = 0; i < s.hours.size(); ++i) {
    const double x = kLeft + static_cast<double>(i) * width;
    // Put inside each rectangle of the bar, so pointing at any part of it gives the whole hour's
    // count. It is made of times and numbers and needs no escaping.
    const std::string title = "<title>" + utc_text(s.hours[i].start) + ": " +
                              std::to_string(s.hours[i].contacts) + "</title>";
    // The hour's bar, its bands stacked from the bottom in the grid's order.
    int below = 0;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      // A band without contacts in this hour adds no rectangle, but `k` still counts it, so the
      // colours of the others stay the same from hour to hour.
      const int count = s.band_hours[rows[k]][i];
      if (count == 0) continue;
      // A rectangle is placed by its top edge, so y takes the count up to and including this band.
      // One unit is left free on either side of the bar, and the width does not fall below 1
      // however many hours there are.
      svg += "<rect x=\"" + number(x + 1) + "\" y=\"" + number(y_of(below + count)) +
             "\" width=\"" + number(std::max(width - 2, 1.0)) + "\" height=\"" +
             number(plot * count / top) + "\" fill=\"" + std::string(kBandColours[k % kColours]) +
             "\">" + title + "</rect>";
      below += count;
    }
    // Contacts of the hour that the charted bands do not account for go on top, so that the bar's
    // height still shows the hour's full count.
    if (below < s.hours[i].contacts) {
      const int rest = s.hours[i].contacts - below;
      svg += "<rect x=\"" + number(x + 1) + "\" y=\"" + number(y_of(below + rest)) + "\" width=\"" +
             number(std::max(width - 2, 1.0)) + "\" height=\"" + number(plot * rest / top) +
             "\" fill=\"#4a9\">" + title + "</rect>";
    }
    const std::string centre = number(x + width / 2);
    // Skips hours to keep the labels from running into one another; the first two characters of
    // the time are the hour.
    if (i % label_every == 0) {
      svg += "<text x=\"" + centre + "\" y=\"" + std::to_string(baseline + 18) +
             "\" text-anchor=\"middle\">" + utc_text(s.hours[i].start, true).substr(0, 2) +
             "</text>";
    }
    // The date under the first hour and under each midnight.
    if (i == 0 || utc_text(s.hours[i].start, true).starts_with("00:")) {
      // Starts at the bar's left edge instead of its centre, so the date reads from the hour where
      // the day begins.
      svg += "<text x=\"" + number(x) + "\" y=\"" + std::to_string(baseline + 37) + "\">" +
             day_text(s.hours[i].start) + "</text>";
    }
  }
  svg += "<text x=\"" + std::to_string((kWidth + kLeft) / 2) + "\" y=\"" +
         std::to_string(kHeight - 4) + "\" text-anchor=\"middle\">Hour (UTC)</text>";
  return svg + "</svg>";
}

// Gives the inside of the page's main element, not a whole page: page_html wraps it, and the
// script puts the same kind of text in place of the old board. It can therefore carry no script or
// style of its own.
std::string board_html(const ClubView& view) {
  // Three columns on a wide screen: the score and the grid; the stations and the rates; the
  // last contacts and the sections.
  std::string out = "<div class=\"col\">";
  // Writes the score, or the problem when there is no summary, so it comes before the test. The
  // pieces below close one column and open the next; the last column is closed on return.
  score_section(out, view);
  if (view.summary) {
    const ClubSummary& s = *view.summary;
    grid_section(out, s);
    out += "</div><div class=\"col\">";
    stations_section(out, view);
    hours_section(out, view);
    out += "</div><div class=\"col\">";
    last_section(out, s);
    sections_section(out, s);
  } else {
    // Without a summary the stations are all that is left to show, in a second column.
    out += "</div><div class=\"col\">";
    stations_section(out, view);
  }
  return out + "</div>";
}

// Wraps a board that is already HTML, so it goes in unescaped, and the page shows figures before
// the script's first update. The ids "board" and "link" are the ones the script looks up, and it
// stands last in the body so that both exist when it runs. Browsers without scripts load the page
// again every 30 seconds instead. `tv` sets the attribute that the script tests.
std::string page_html(std::string_view board, bool tv) {
  return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
         "<title>Club scoreboard</title><link rel=\"icon\" href=\"/favicon.ico\">"
         "<noscript><meta http-equiv=\"refresh\" content=\"30\"></noscript><style>" +
         std::string(kStyle) + "</style></head><body" + (tv ? " data-tv" : "") +
         "><div id=\"link\" role=\"status\" hidden></div><main id=\"board\">" + std::string(board) +
         "</main><script src=\"/board.js\"></script></body></html>\n";
}

// The board comes again at least every 10 seconds (the page's clocks); a stream that brings
// nothing for kStale is taken for dead. A stream that failed, or was refused (a browser does
// not open one again after an answer other than 200), is opened again after a wait that
// doubles from 1 s up to 30 s, and the page says in large type that it is not up to date.
// With ?tv in its address, or data-tv on the body (--tv), the page shows one panel at a time,
// the next every 15 s; the arrow keys and the space bar turn them by hand.
const char* const kBoardScript = R"js('use strict';
(function () {
  var board = document.getElementById('board');
  var link = document.getElementById('link');
  var kStale = 30000, kLongest = 30000;
  var events = null, retry = null, retryAt = 0, wait = 1000;
  var last = Date.now(), failing = false;
  function two(n) { return (n < 10 ? '0' : '') + n; }
  function since() {
    var d = new Date(last);
    return two(d.getUTCHours()) + ':' + two(d.getUTCMinutes()) + 'Z';
  }
  function tell() {
    if (!failing) { link.hidden = true; return; }
    var left = Math.max(0, Math.ceil((retryAt - Date.now()) / 1000));
    link.textContent = 'Not up to date: last update ' + since() + ' \u00b7 ' +
        (retry ? 'reconnecting in ' + left + ' s' : 'reconnecting\u2026');
    link.hidden = false;
  }
  function open() {
    retry = null;
    events = new EventSource('/events');
    events.addEventListener('board', function (event) {
      board.innerHTML = event.data;
      last = Date.now();
      wait = 1000;
      failing = false;
      tell();
    });
    events.onerror = function () { again(); };
    tell();
  }
  function again() {
    if (events) { events.close(); events = null; }
    failing = true;
    if (!retry) {
      var delay = wait * (0.8 + 0.4 * Math.random());
      wait = Math.min(wait * 2, kLongest);
      retryAt = Date.now() + delay;
      retry = setTimeout(open, delay);
    }
    tell();
  }
  setInterval(function () {
    if (!retry && Date.now() - last > kStale) again();
    tell();
  }, 1000);
  open();

  if (!/(^|&)tv(=|&|$)/.test(location.search.slice(1)) && !document.body.hasAttribute('data-tv')) {
    return;
  }
  var kPanels = 5, kTurn = 15000, shown = 0, turner = null;
  document.body.classList.add('tv');
  function show(by) {
    shown = (shown + by + kPanels) % kPanels;
    document.body.setAttribute('data-show', String(shown));
    clearInterval(turner);
    turner = setInterval(function () { show(1); }, kTurn);
  }
  document.addEventListener('keydown', function (event) {
    if (event.key === 'ArrowRight' || event.key === ' ') show(1);
    if (event.key === 'ArrowLeft') show(-1);
  });
  show(0);
})();
)js";

// A 16x16 icon: three bars of the score's colour on the page's dark ground, as an ICO file
// (one 32-bit image, rows from the bottom, and its all-clear mask).
std::string favicon_ico() {
  constexpr int kSide = 16;
  std::string ico;
  // Appends the low `bytes` bytes of a value, lowest first, the order an ICO file uses on any
  // machine: 0x0102 in two bytes is written as 02 01.
  const auto put = [&ico](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) ico += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::uint32_t pixels = kSide * kSide * 4;
  const std::uint32_t mask = kSide * 4;  // a bit a pixel, each row padded to 4 bytes
  // The bitmap's header of 40 bytes, 1024 of pixels and 64 of mask: 1128 in all. The directory
  // entry states this size, so it must match what is appended below.
  const std::uint32_t image = 40 + pixels + mask;
  put(0, 2), put(1, 2), put(1, 2);                          // an icon file of one image
  put(kSide, 1), put(kSide, 1), put(0, 1), put(0, 1);       // 16x16, no palette
  // The image starts right after the 6 bytes of file header and this one entry of 16, at offset
  // 22.
  put(1, 2), put(32, 2), put(image, 4), put(6 + 16, 4);     // planes, bits, size, where
  // The height is doubled because in an icon it counts the rows of the mask along with those of
  // the pixels.
  put(40, 4), put(kSide, 4), put(2 * kSide, 4), put(1, 2);  // the bitmap's header
  put(32, 2), put(0, 4), put(pixels + mask, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
  for (int row = 0; row < kSide; ++row) {  // from the bottom
    for (int column = 0; column < kSide; ++column) {
      // Bars of 5, 9 and 13 pixels, each 3 wide: at columns 2, 6 and 10.
      const int bar = (column - 2) / 4;
      // The test for column 2 is needed as division rounds towards zero: columns 0 and 1 would
      // otherwise come out as part of bar 0. The remainder leaves one dark column between bars.
      const bool in_bar = column >= 2 && bar < 3 && (column - 2) % 4 < 3;
      // Row 0 is the lowest and stays dark as a margin. Bar 1 is lit from row 1 to row 9, which
      // makes its 9 pixels.
      const bool lit = in_bar && row >= 1 && row <= 4 * bar + 5;
      put(lit ? 0xFFFFCC66u : 0xFF111111u, 4);  // ARGB: #fc6 or #111, kept as BGRA
    }
  }
  // A zero bit in the mask leaves the pixel opaque, so the whole square shows.
  ico.append(mask, '\0');
  return ico;
}

// Writes the view as one JSON object by hand. The moment, the problem, the clock notes and the
// stations are there in any case; the remaining keys are added when there is a summary.
std::string summary_json(const ClubView& view) {
  std::string out = "{";
  out += "\"made\":" + json_text(iso_text(view.made));
  // Null when there is a summary, so a reader can tell from this key whether the log's figures
  // follow.
  out += ",\"problem\":" +
         (view.summary ? std::string("null") : json_text(utf8_of_name(view.problem)));
  out += ",\"clock_notes\":[";
  for (std::size_t i = 0; i < view.clock_notes.size(); ++i) {
    out += (i > 0 ? "," : "") + json_text(view.clock_notes[i]);
  }
  out += "]";
  out += ",\"stations\":[";
  for (std::size_t i = 0; i < view.stations.size(); ++i) {
    const StationView& station = view.stations[i];
    if (i > 0) out += ',';
    // As on the page, the name is taken as UTF-8 while call, band and mode are converted from the
    // log's characters.
    out += "{\"name\":" + json_text(station.name) +
           ",\"call\":" + json_text(utf8_of_field(station.call)) +
           ",\"band\":" + json_text(utf8_of_field(station.band)) +
           ",\"mode\":" + json_text(utf8_of_field(station.mode)) +
           ",\"contacts\":" + std::to_string(station.contacts) + ",\"last_heard\":" +
           (station.last_heard ? json_text(iso_text(*station.last_heard)) : std::string("null")) +
           ",\"offline\":" + (station.offline ? "true" : "false") + "}";
  }
  out += "]";
  // From here on the keys depend on the summary; a reader has to expect them to be missing, not
  // null, when the log could not be read.
  if (view.summary) {
    const ClubSummary& s = *view.summary;
    out += ",\"set_aside\":[";
    for (std::size_t i = 0; i < s.set_aside.size(); ++i) {
      const reporter::SetAsideLog& log = s.set_aside[i];
      if (i > 0) out += ',';
      out += "{\"station\":" + json_text(utf8_of_name(log.station)) +
             ",\"folder\":" + json_text(utf8_of_name(log.folder)) +
             ",\"contacts\":" + std::to_string(log.contacts) +
             ",\"taken_in\":" + (log.taken_in ? "true" : "false") + "}";
    }
    out += "]";
    out += ",\"contest\":" + json_text(utf8_of_field(s.contest_name));
    out += ",\"call\":" + json_text(utf8_of_field(s.operator_call));
    out += ",\"field_day\":" + std::string(s.field_day ? "true" : "false");
    // Null, not 0, when there is no score to claim; the next key gives the reason where one is
    // known.
    out += ",\"claimed_score\":" +
           (s.claimed_score ? std::to_string(*s.claimed_score) : std::string("null"));
    out +=
        ",\"score_refused\":" +
        (s.score_refused.empty() ? std::string("null") : json_text(utf8_of_name(s.score_refused)));
    out += ",\"contacts\":" + std::to_string(s.contacts);
    out += ",\"counted\":" + std::to_string(s.counted);
    out += ",\"contact_points\":" + json_number(s.contact_points);
    out += ",\"multiplier\":" + json_number(s.multiplier);
    out += ",\"bonus_points\":" + json_number(s.bonus_points);
    out += ",\"last_hour_rate\":" + std::to_string(s.last_hour_rate);
    const HourRates rates = hour_rates(s, view.made);
    out += ",\"this_hour\":" + std::to_string(rates.this_hour);
    out += ",\"best_hour\":" + std::to_string(rates.best ? rates.best->contacts : 0);
    out += ",\"best_hour_start\":" +
           (rates.best ? json_text(iso_text(rates.best->start)) : std::string("null"));
    out += ",\"time_left\":";
    // Minutes are whole and rounded down, and 0 once the event is over, so "over" is what tells
    // the end from the last minute. Null for another contest or before the first contact.
    if (const std::optional<TimeLeft> time = time_left(s, view.made)) {
      out += "{\"ends\":" + json_text(iso_text(time->end)) +
             ",\"minutes\":" + std::to_string(time->left.count()) +
             ",\"over\":" + (time->over ? "true" : "false") + "}";
    } else {
      out += "null";
    }
    // The lines the page shows under the score: what the log left out, then how the score
    // was reached where the rules differ from the log.
    const auto text_list = [&](const std::vector<std::string>& lines) {
      std::string list = "[";
      for (std::size_t i = 0; i < lines.size(); ++i) {
        list += (i > 0 ? "," : "") + json_text(utf8_of_name(lines[i]));
      }
      return list + "]";
    };
    out += ",\"left_out\":" + text_list(s.left_out);
    out += ",\"score_notes\":" + text_list(s.score_notes);
    out += ",\"after_clock\":" + text_list(s.after_clock);
    out += ",\"bonuses\":[";
    // A log without bonuses gives an empty list, so the key is present either way.
    if (s.bonuses) {
      bool first_item = true;
      for (const auto& [name, points] : reporter::bonus_items(*s.bonuses)) {
        out += (first_item ? "{\"item\":" : ",{\"item\":") + json_text(name) +
               ",\"points\":" + json_number(points) + "}";
        first_item = false;
      }
    }
    out += "]";
    out += ",\"grid\":[";
    bool first = true;
    for (std::size_t b = 0; b < s.bands.size(); ++b) {
      for (std::size_t m = 0; m < s.modes.size(); ++m) {
        // The grid goes out as a flat list of the cells with contacts. Because cells are skipped,
        // a flag and not the index decides where a comma is due.
        if (s.counts[b][m] == 0) continue;
        if (!first) out += ',';
        first = false;
        out += "{\"band\":" + json_text(utf8_of_field(s.bands[b])) +
               ",\"mode\":" + json_text(utf8_of_field(s.modes[m])) +
               ",\"contacts\":" + std::to_string(s.counts[b][m]) +
               ",\"points\":" + json_number(s.points[b][m]) + "}";
      }
    }
    out += "],\"hours\":[";
    for (std::size_t i = 0; i < s.hours.size(); ++i) {
      if (i > 0) out += ',';
      out += "{\"start\":" + json_text(iso_text(s.hours[i].start)) +
             ",\"contacts\":" + std::to_string(s.hours[i].contacts) + "}";
    }
    out += "],\"band_rates\":[";
    const std::vector<BandRate> band_rate = band_rates(s, view.made);
    for (std::size_t k = 0; k < band_rate.size(); ++k) {
      const BandRate& rate = band_rate[k];
      // The std::string is needed: without it this would add two character pointers, which does
      // not compile.
      out += (k > 0 ? "," : "") + std::string("{\"band\":") +
             json_text(utf8_of_field(s.bands[rate.row])) +
             ",\"this_hour\":" + std::to_string(rate.this_hour) +
             ",\"best_hour\":" + std::to_string(rate.best) + ",\"hours\":[";
      // One number for each entry of "hours" above, in the same order, so a reader pairs them by
      // position to get the starts.
      const std::vector<int>& hours = s.band_hours[rate.row];
      for (std::size_t i = 0; i < hours.size(); ++i) {
        out += (i > 0 ? "," : "") + std::to_string(hours[i]);
      }
      out += "]}";
    }
    out += "],\"sections_worked\":[";
    for (std::size_t i = 0; i < s.sections_worked.size(); ++i) {
      if (i > 0) out += ',';
      out += json_text(s.sections_worked[i]);
    }
    out += "],\"sections_not_worked\":[";
    bool first_section = true;
    // The list's sections without those worked, in the list's order. The flag again places the
    // commas, since the first section may be one that is skipped.
    for (const std::string_view section : reporter::section_list()) {
      if (std::find(s.sections_worked.begin(), s.sections_worked.end(), section) !=
          s.sections_worked.end()) {
        continue;
      }
      out += (first_section ? "" : ",") + json_text(section);
      first_section = false;
    }
    out += "],\"other_sections\":[";
    for (std::size_t i = 0; i < s.other_sections.size(); ++i) {
      if (i > 0) out += ',';
      out += json_text(utf8_of_field(s.other_sections[i]));
    }
    out += "],\"last_contacts\":[";
    for (std::size_t i = 0; i < s.last_contacts.size(); ++i) {
      const reporter::ExportContact& c = s.last_contacts[i];
      if (i > 0) out += ',';
      // The two exchange fields stay apart as a pair in an array, where the page joins them with a
      // space.
      out += "{\"time\":" + json_text(iso_text(reporter::utc_instant(c.utc))) +
             ",\"station\":" + json_text(utf8_of_name(c.station)) +
             ",\"call\":" + json_text(utf8_of_field(c.call_sign)) +
             ",\"band\":" + json_text(utf8_of_field(c.band)) +
             ",\"mode\":" + json_text(utf8_of_field(c.mode)) + ",\"exchange\":[" +
             json_text(utf8_of_field(c.exchange_2)) + "," + json_text(utf8_of_field(c.exchange_3)) +
             "]}";
    }
    out += "]";
  }
  return out + "}\n";
}

}  // namespace qvlox::board
