#include "backend/courier/BuiltInRegions.h"

// The region table the backend answers with when no folder of full tables is
// named: every province, the cities of Bali, Banten, DI Yogyakarta and DKI
// Jakarta (the shop's city, 152, among them), and the subdistricts of the
// Jakarta cities, the DI Yogyakarta cities, Denpasar, Badung and Kota
// Tangerang. The rows have the columns of the full tables.

namespace backend::courier {

const char* BuiltInProvinceRows() {
    return R"(province_id,province
1,Bali
2,Bangka Belitung
3,Banten
4,Bengkulu
5,DI Yogyakarta
6,DKI Jakarta
7,Gorontalo
8,Jambi
9,Jawa Barat
10,Jawa Tengah
11,Jawa Timur
12,Kalimantan Barat
13,Kalimantan Selatan
14,Kalimantan Tengah
15,Kalimantan Timur
16,Kalimantan Utara
17,Kepulauan Riau
18,Lampung
19,Maluku
20,Maluku Utara
21,Nanggroe Aceh Darussalam (NAD)
22,Nusa Tenggara Barat (NTB)
23,Nusa Tenggara Timur (NTT)
24,Papua
25,Papua Barat
26,Riau
27,Sulawesi Barat
28,Sulawesi Selatan
29,Sulawesi Tengah
30,Sulawesi Tenggara
31,Sulawesi Utara
32,Sumatera Barat
33,Sumatera Selatan
34,Sumatera Utara
)";
}

const char* BuiltInCityRows() {
    return R"(city_id,province_id,province,type,city_name,postal_code
17,1,Bali,Kabupaten,Badung,80351
32,1,Bali,Kabupaten,Bangli,80619
39,5,DI Yogyakarta,Kabupaten,Bantul,55715
94,1,Bali,Kabupaten,Buleleng,81111
106,3,Banten,Kota,Cilegon,42417
114,1,Bali,Kota,Denpasar,80227
128,1,Bali,Kabupaten,Gianyar,80519
135,5,DI Yogyakarta,Kabupaten,Gunung Kidul,55812
151,6,DKI Jakarta,Kota,Jakarta Barat,11220
152,6,DKI Jakarta,Kota,Jakarta Pusat,10540
153,6,DKI Jakarta,Kota,Jakarta Selatan,12230
154,6,DKI Jakarta,Kota,Jakarta Timur,13330
155,6,DKI Jakarta,Kota,Jakarta Utara,14140
161,1,Bali,Kabupaten,Jembrana,82251
170,1,Bali,Kabupaten,Karangasem,80819
189,6,DKI Jakarta,Kabupaten,Kepulauan Seribu,14550
197,1,Bali,Kabupaten,Klungkung,80719
210,5,DI Yogyakarta,Kabupaten,Kulon Progo,55611
232,3,Banten,Kabupaten,Lebak,42319
331,3,Banten,Kabupaten,Pandeglang,42212
402,3,Banten,Kabupaten,Serang,42182
403,3,Banten,Kota,Serang,42111
419,5,DI Yogyakarta,Kabupaten,Sleman,55513
447,1,Bali,Kabupaten,Tabanan,82119
455,3,Banten,Kabupaten,Tangerang,15914
456,3,Banten,Kota,Tangerang,15111
457,3,Banten,Kota,Tangerang Selatan,15435
501,5,DI Yogyakarta,Kota,Yogyakarta,55111
)";
}

const char* BuiltInSubdistrictRows() {
    return R"(subdistrict_id,province_id,province,city_id,city,type,subdistrict_name
258,1,Bali,17,Badung,Kabupaten,Abiansemal
259,1,Bali,17,Badung,Kabupaten,Kuta
260,1,Bali,17,Badung,Kabupaten,Kuta Selatan
261,1,Bali,17,Badung,Kabupaten,Kuta Utara
262,1,Bali,17,Badung,Kabupaten,Mengwi
263,1,Bali,17,Badung,Kabupaten,Petang
537,5,DI Yogyakarta,39,Bantul,Kabupaten,Bambang Lipuro
538,5,DI Yogyakarta,39,Bantul,Kabupaten,Banguntapan
539,5,DI Yogyakarta,39,Bantul,Kabupaten,Bantul
540,5,DI Yogyakarta,39,Bantul,Kabupaten,Dlingo
541,5,DI Yogyakarta,39,Bantul,Kabupaten,Imogiri
542,5,DI Yogyakarta,39,Bantul,Kabupaten,Jetis
543,5,DI Yogyakarta,39,Bantul,Kabupaten,Kasihan
544,5,DI Yogyakarta,39,Bantul,Kabupaten,Kretek
545,5,DI Yogyakarta,39,Bantul,Kabupaten,Pajangan
546,5,DI Yogyakarta,39,Bantul,Kabupaten,Pandak
547,5,DI Yogyakarta,39,Bantul,Kabupaten,Piyungan
548,5,DI Yogyakarta,39,Bantul,Kabupaten,Pleret
549,5,DI Yogyakarta,39,Bantul,Kabupaten,Pundong
550,5,DI Yogyakarta,39,Bantul,Kabupaten,Sanden
551,5,DI Yogyakarta,39,Bantul,Kabupaten,Sedayu
552,5,DI Yogyakarta,39,Bantul,Kabupaten,Sewon
553,5,DI Yogyakarta,39,Bantul,Kabupaten,Srandakan
1573,1,Bali,114,Denpasar,Kota,Denpasar Barat
1574,1,Bali,114,Denpasar,Kota,Denpasar Selatan
1575,1,Bali,114,Denpasar,Kota,Denpasar Timur
1576,1,Bali,114,Denpasar,Kota,Denpasar Utara
1865,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Gedang Sari
1866,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Girisubo
1867,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Karangmojo
1868,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Ngawen
1869,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Nglipar
1870,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Paliyan
1871,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Panggang
1872,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Patuk
1873,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Playen
1874,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Ponjong
1875,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Purwosari
1876,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Rongkop
1877,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Sapto Sari
1878,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Semanu
1879,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Semin
1880,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Tanjungsari
1881,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Tepus
1882,5,DI Yogyakarta,135,Gunung Kidul,Kabupaten,Wonosari
2087,6,DKI Jakarta,151,Jakarta Barat,Kota,Cengkareng
2088,6,DKI Jakarta,151,Jakarta Barat,Kota,Grogol Petamburan
2089,6,DKI Jakarta,151,Jakarta Barat,Kota,Kalideres
2090,6,DKI Jakarta,151,Jakarta Barat,Kota,Kebon Jeruk
2091,6,DKI Jakarta,151,Jakarta Barat,Kota,Kembangan
2092,6,DKI Jakarta,151,Jakarta Barat,Kota,Palmerah
2093,6,DKI Jakarta,151,Jakarta Barat,Kota,Taman Sari
2094,6,DKI Jakarta,151,Jakarta Barat,Kota,Tambora
2095,6,DKI Jakarta,152,Jakarta Pusat,Kota,Cempaka Putih
2096,6,DKI Jakarta,152,Jakarta Pusat,Kota,Gambir
2097,6,DKI Jakarta,152,Jakarta Pusat,Kota,Johar Baru
2098,6,DKI Jakarta,152,Jakarta Pusat,Kota,Kemayoran
2099,6,DKI Jakarta,152,Jakarta Pusat,Kota,Menteng
2100,6,DKI Jakarta,152,Jakarta Pusat,Kota,Sawah Besar
2101,6,DKI Jakarta,152,Jakarta Pusat,Kota,Senen
2102,6,DKI Jakarta,152,Jakarta Pusat,Kota,Tanah Abang
2103,6,DKI Jakarta,153,Jakarta Selatan,Kota,Cilandak
2104,6,DKI Jakarta,153,Jakarta Selatan,Kota,Jagakarsa
2105,6,DKI Jakarta,153,Jakarta Selatan,Kota,Kebayoran Baru
2106,6,DKI Jakarta,153,Jakarta Selatan,Kota,Kebayoran Lama
2107,6,DKI Jakarta,153,Jakarta Selatan,Kota,Mampang Prapatan
2108,6,DKI Jakarta,153,Jakarta Selatan,Kota,Pancoran
2109,6,DKI Jakarta,153,Jakarta Selatan,Kota,Pasar Minggu
2110,6,DKI Jakarta,153,Jakarta Selatan,Kota,Pesanggrahan
2111,6,DKI Jakarta,153,Jakarta Selatan,Kota,Setia Budi
2112,6,DKI Jakarta,153,Jakarta Selatan,Kota,Tebet
2113,6,DKI Jakarta,154,Jakarta Timur,Kota,Cakung
2114,6,DKI Jakarta,154,Jakarta Timur,Kota,Cipayung
2115,6,DKI Jakarta,154,Jakarta Timur,Kota,Ciracas
2116,6,DKI Jakarta,154,Jakarta Timur,Kota,Duren Sawit
2117,6,DKI Jakarta,154,Jakarta Timur,Kota,Jatinegara
2118,6,DKI Jakarta,154,Jakarta Timur,Kota,Kramat Jati
2119,6,DKI Jakarta,154,Jakarta Timur,Kota,Makasar
2120,6,DKI Jakarta,154,Jakarta Timur,Kota,Matraman
2121,6,DKI Jakarta,154,Jakarta Timur,Kota,Pasar Rebo
2122,6,DKI Jakarta,154,Jakarta Timur,Kota,Pulo Gadung
2123,6,DKI Jakarta,155,Jakarta Utara,Kota,Cilincing
2124,6,DKI Jakarta,155,Jakarta Utara,Kota,Kelapa Gading
2125,6,DKI Jakarta,155,Jakarta Utara,Kota,Koja
2126,6,DKI Jakarta,155,Jakarta Utara,Kota,Pademangan
2127,6,DKI Jakarta,155,Jakarta Utara,Kota,Penjaringan
2128,6,DKI Jakarta,155,Jakarta Utara,Kota,Tanjung Priok
2622,6,DKI Jakarta,189,Kepulauan Seribu,Kabupaten,Kepulauan Seribu Selatan
2623,6,DKI Jakarta,189,Kepulauan Seribu,Kabupaten,Kepulauan Seribu Utara
2930,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Galur
2931,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Girimulyo
2932,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Kalibawang
2933,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Kokap
2934,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Lendah
2935,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Nanggulan
2936,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Panjatan
2937,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Pengasih
2938,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Samigaluh
2939,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Sentolo
2940,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Temon
2941,5,DI Yogyakarta,210,Kulon Progo,Kabupaten,Wates
5779,5,DI Yogyakarta,419,Sleman,Kabupaten,Berbah
5780,5,DI Yogyakarta,419,Sleman,Kabupaten,Cangkringan
5781,5,DI Yogyakarta,419,Sleman,Kabupaten,Depok
5782,5,DI Yogyakarta,419,Sleman,Kabupaten,Gamping
5783,5,DI Yogyakarta,419,Sleman,Kabupaten,Godean
5784,5,DI Yogyakarta,419,Sleman,Kabupaten,Kalasan
5785,5,DI Yogyakarta,419,Sleman,Kabupaten,Minggir
5786,5,DI Yogyakarta,419,Sleman,Kabupaten,Mlati
5787,5,DI Yogyakarta,419,Sleman,Kabupaten,Moyudan
5788,5,DI Yogyakarta,419,Sleman,Kabupaten,Ngaglik
5789,5,DI Yogyakarta,419,Sleman,Kabupaten,Ngemplak
5790,5,DI Yogyakarta,419,Sleman,Kabupaten,Pakem
5791,5,DI Yogyakarta,419,Sleman,Kabupaten,Prambanan
5792,5,DI Yogyakarta,419,Sleman,Kabupaten,Seyegan
5793,5,DI Yogyakarta,419,Sleman,Kabupaten,Sleman
5794,5,DI Yogyakarta,419,Sleman,Kabupaten,Tempel
5795,5,DI Yogyakarta,419,Sleman,Kabupaten,Turi
6297,3,Banten,456,Tangerang,Kota,Batuceper
6298,3,Banten,456,Tangerang,Kota,Benda
6299,3,Banten,456,Tangerang,Kota,Cibodas
6300,3,Banten,456,Tangerang,Kota,Ciledug
6301,3,Banten,456,Tangerang,Kota,Cipondoh
6302,3,Banten,456,Tangerang,Kota,Jatiuwung
6303,3,Banten,456,Tangerang,Kota,Karang Tengah
6304,3,Banten,456,Tangerang,Kota,Karawaci
6305,3,Banten,456,Tangerang,Kota,Larangan
6306,3,Banten,456,Tangerang,Kota,Neglasari
6307,3,Banten,456,Tangerang,Kota,Periuk
6308,3,Banten,456,Tangerang,Kota,Pinang (Penang)
6309,3,Banten,456,Tangerang,Kota,Tangerang
6981,5,DI Yogyakarta,501,Yogyakarta,Kota,Danurejan
6982,5,DI Yogyakarta,501,Yogyakarta,Kota,Gedong Tengen
6983,5,DI Yogyakarta,501,Yogyakarta,Kota,Gondokusuman
6984,5,DI Yogyakarta,501,Yogyakarta,Kota,Gondomanan
6985,5,DI Yogyakarta,501,Yogyakarta,Kota,Jetis
6986,5,DI Yogyakarta,501,Yogyakarta,Kota,Kotagede
6987,5,DI Yogyakarta,501,Yogyakarta,Kota,Kraton
6988,5,DI Yogyakarta,501,Yogyakarta,Kota,Mantrijeron
6989,5,DI Yogyakarta,501,Yogyakarta,Kota,Mergangsan
6990,5,DI Yogyakarta,501,Yogyakarta,Kota,Ngampilan
6991,5,DI Yogyakarta,501,Yogyakarta,Kota,Pakualaman
6992,5,DI Yogyakarta,501,Yogyakarta,Kota,Tegalrejo
6993,5,DI Yogyakarta,501,Yogyakarta,Kota,Umbulharjo
6994,5,DI Yogyakarta,501,Yogyakarta,Kota,Wirobrajan
)";
}

} // namespace backend::courier
