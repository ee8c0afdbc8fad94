// The standard rule set: the common Russian broadcast kinds and genres, a few rules that drop quotation marks or
// the title, and one that cuts a series name out of the short title.
#include "service/default_rules.h"

#include "service/sample_data.h"

#include <iterator>

namespace orlamo::service {

namespace {

using Rule = DefaultRule;

const Rule kRules[] = {
    {"\xE4\xF0\xE0\xEC\xE0", "\xD5/\xF4", '0', '0'},                     // драма -> Х/ф
    {"\xEA\xEE\xEC\xE5\xE4\xE8\xFF", "\xD5/\xF4", '0', '0'},             // комедия -> Х/ф
    {"\xEC\xE5\xEB\xEE\xE4\xF0\xE0\xEC\xE0", "\xD5/\xF4", '0', '0'},     // мелодрама -> Х/ф
    {"\xE4\xE5\xF2\xE5\xEA\xF2\xE8\xE2", "\xD5/\xF4", '0', '0'},         // детектив -> Х/ф
    {"\xE1\xEE\xE5\xE2\xE8\xEA", "\xD5/\xF4", '0', '0'},                 // боевик -> Х/ф
    {"\xF2\xF0\xE8\xEB\xEB\xE5\xF0", "\xD5/\xF4", '0', '0'},             // триллер -> Х/ф
    {"\xF4\xE0\xED\xF2\xE0\xF1\xF2\xE8\xEA\xE0", "\xD5/\xF4", '0', '0'}, // фантастика -> Х/ф
    {"\xEA\xE8\xED\xEE\xFD\xEF\xEE\xEF\xE5\xFF", "\xD5/\xF4", '0', '0'}, // киноэпопея -> Х/ф
    {"\xF4\xE8\xEB\xFC\xEC", "\xD5/\xF4", '0', '0'},                     // фильм -> Х/ф
    {"\xF5\xF3\xE4\xEE\xE6\xE5\xF1\xF2\xE2\xE5\xED\xED\xFB\xE9 \xF4\xE8\xEB\xFC\xEC", "\xD5/\xF4", '0',
     '0'},                                                           // художественный фильм -> Х/ф
    {"\xF5/\xF4", "\xD5/\xF4", '0', '0'},                            // х/ф -> Х/ф
    {"\xF5.\xF4.", "\xD5/\xF4", '0', '0'},                           // х.ф. -> Х/ф
    {"\xF2\xE5\xEB\xE5\xF4\xE8\xEB\xFC\xEC", "\xD2/\xF4", '0', '0'}, // телефильм -> Т/ф
    {"\xF2/\xF4", "\xD2/\xF4", '0', '0'},                            // т/ф -> Т/ф
    {"\xF1\xE5\xF0\xE8\xE0\xEB", "\xD2/\xF1", '0', '0'},             // сериал -> Т/с
    {"\xF2\xE5\xEB\xE5\xF1\xE5\xF0\xE8\xE0\xEB", "\xD2/\xF1", '0', '0'},             // телесериал -> Т/с
    {"\xEC\xED\xEE\xE3\xEE\xF1\xE5\xF0\xE8\xE9\xED\xFB\xE9", "\xD2/\xF1", '0', '0'}, // многосерийный -> Т/с
    {"\xEC\xE8\xED\xE8-\xF1\xE5\xF0\xE8\xE0\xEB", "\xD2/\xF1", '0', '0'},            // мини-сериал -> Т/с
    {"\xF2/\xF1", "\xD2/\xF1", '0', '0'},                                            // т/с -> Т/с
    {"\xF5/\xF1", "\xD2/\xF1", '0', '0'},                                            // х/с -> Т/с
    {"\xEC\xF3\xEB\xFC\xF2\xF4\xE8\xEB\xFC\xEC", "\xCC/\xF4", '0', '0'},             // мультфильм -> М/ф
    {"\xE0\xED\xE8\xEC\xE0\xF6\xE8\xEE\xED\xED\xFB\xE9", "\xCC/\xF4", '0', '0'}, // анимационный -> М/ф
    {"\xEC/\xF4", "\xCC/\xF4", '0', '0'},                                        // м/ф -> М/ф
    {"\xEC\xF3\xEB\xFC\xF2\xF1\xE5\xF0\xE8\xE0\xEB", "\xCC/\xF1", '0', '0'},     // мультсериал -> М/с
    {"\xEC/\xF1", "\xCC/\xF1", '0', '0'},                                        // м/с -> М/с
    {"\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEB\xFC\xED\xFB\xE9 \xF4\xE8\xEB\xFC\xEC", "\xC4/\xF4", '0',
     '0'},                                // документальный фильм -> Д/ф
    {"\xE4/\xF4", "\xC4/\xF4", '0', '0'}, // д/ф -> Д/ф
    {"\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEB\xFC\xED\xFB\xE9 \xF1\xE5\xF0\xE8\xE0\xEB", "\xC4/\xF1", '0',
     '0'}, // документальный сериал -> Д/с
    {"\xE4\xEE\xEA\xF3\xEC\xE5\xED\xF2\xE0\xEB\xFC\xED\xFB\xE9 \xF6\xE8\xEA\xEB", "\xC4/\xF1", '0',
     '0'},                                // документальный цикл -> Д/с
    {"\xE4/\xF1", "\xC4/\xF1", '0', '0'}, // д/с -> Д/с
    {"\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0", "\xCF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0", '0',
     '0'}, // программа -> Программа
    {"\xE8\xED\xF4\xEE\xF0\xEC\xE0\xF6\xE8\xEE\xED\xED\xE0\xFF \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0",
     "\xC8\xED\xF4\xEE\xF0\xEC. \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xE0", '0',
     '"'}, // информационная программа -> Информ. программа
    {"\xF8\xEE\xF3", "\xD8\xEE\xF3", '0', '0'},                           // шоу -> Шоу
    {"\xF2\xEE\xEA-\xF8\xEE\xF3", "\xD2\xEE\xEA-\xF8\xEE\xF3", '0', '0'}, // ток-шоу -> Ток-шоу
    {"\xF0\xE5\xE0\xEB\xE8\xF2\xE8-\xF8\xEE\xF3", "\xD0\xE5\xE0\xEB\xE8\xF2\xE8-\xF8\xEE\xF3", '0',
     '0'}, // реалити-шоу -> Реалити-шоу
    {"\xF2\xE5\xEB\xE5\xE8\xE3\xF0\xE0", "\xD2\xE5\xEB\xE5\xE8\xE3\xF0\xE0", '0', '0'}, // телеигра -> Телеигра
    {"\xE2\xE8\xEA\xF2\xEE\xF0\xE8\xED\xE0", "\xC2\xE8\xEA\xF2\xEE\xF0\xE8\xED\xE0", '0',
     '0'}, // викторина -> Викторина
    {"\xEA\xEE\xED\xF6\xE5\xF0\xF2", "\xCA\xEE\xED\xF6\xE5\xF0\xF2", '0', '0'}, // концерт -> Концерт
    {"\xF1\xEF\xE5\xEA\xF2\xE0\xEA\xEB\xFC", "\xD1\xEF\xE5\xEA\xF2\xE0\xEA\xEB\xFC", '0',
     '0'},                                                              // спектакль -> Спектакль
    {"\xEC\xFE\xE7\xE8\xEA\xEB", "\xCC\xFE\xE7\xE8\xEA\xEB", '0', '0'}, // мюзикл -> Мюзикл
    {"\xF1\xEA\xE0\xE7\xEA\xE0", "\xD1\xEA\xE0\xE7\xEA\xE0", '0', '0'}, // сказка -> Сказка
    {"\xF4\xF3\xF2\xE1\xEE\xEB", "\xD4\xF3\xF2\xE1\xEE\xEB", '0', '"'}, // футбол -> Футбол
    {"\xF5\xEE\xEA\xEA\xE5\xE9", "\xD5\xEE\xEA\xEA\xE5\xE9", '0', '"'}, // хоккей -> Хоккей
    {"\xE1\xE8\xE0\xF2\xEB\xEE\xED", "\xC1\xE8\xE0\xF2\xEB\xEE\xED", '0', '0'}, // биатлон -> Биатлон
    {"\xF2\xE5\xED\xED\xE8\xF1", "\xD2\xE5\xED\xED\xE8\xF1", '0', '0'},         // теннис -> Теннис
    {"\xF0\xE5\xEA\xEB\xE0\xEC\xE0", "\xD0\xE5\xEA\xEB\xE0\xEC\xE0", '2', 'N'}, // реклама -> Реклама
    {"\"\xD3\xEB\xE8\xF6\xFB \xF0\xE0\xE7\xE1\xE8\xF2\xFB\xF5 \xF4\xEE\xED\xE0\xF0\xE5\xE9\":", "\xD2/\xF1", '2',
     'D'}, // "Улицы разбитых фонарей": -> Т/с
};

} // namespace

const DefaultRule* DefaultRules(std::size_t& count) {
    count = std::size(kRules);
    return kRules;
}

std::string DefaultRulesScript() {
    std::string out = "DELETE FROM SOKR;\r\n";
    int prior = 0;
    for (const Rule& r : kRules) {
        out += "INSERT INTO SOKR (PRIOR, FIND_TYPE, SP_TYPE, ZONE_FIND, DEYSTVIE) VALUES (" + std::to_string(++prior) +
               ", " + SqlText(r.findType) + ", " + (*r.spType ? SqlText(r.spType) : std::string("NULL")) + ", " +
               SqlText(std::string(1, r.zone)) + ", " + SqlText(std::string(1, r.action)) + ");\r\n";
    }
    return out;
}

} // namespace orlamo::service
